#include "db_key.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "durable_file.hpp"
#include "failure.hpp"
#include "kavrol/text/trim.hpp"
#include "kavrol/text/utf8.hpp"
#include "log.hpp"
#include "paths.hpp"
#include "queue_counter.hpp"
#include "text.hpp"

namespace kavrol::host {

namespace fs = std::filesystem;

namespace {

std::string sqlQuoted(std::string_view text) {
  // Standard SQL quoting: a quote inside the passphrase is doubled, so the
  // statement keeps its shape whatever the passphrase holds.
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Writes db.key through a temporary file renamed into place. Throws Failure.
void writeKeyFile(const fs::path& keyFile, std::span<const std::uint8_t> blob) {
  // A database made with this key is unreadable without it.
  if (const auto error = replaceDurably(keyFile, blob)) throw Failure("kalit fayli yozilmadi: " + *error);
}

// Reads a whole file. Answers 0 or the errno of the failure.
int readWhole(const fs::path& file, Bytes& out) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  std::uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  OPENSSL_cleanse(buffer, sizeof buffer);
  return error;
}

struct Wiped {
  Bytes bytes;
  ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

DbKey createKey(const fs::path& keyFile, KeyServices& services) {
  Wiped raw{Bytes(RAW_KEY_BYTES)};
  try {
    services.random.fill(raw.bytes);
  } catch (const RandomError& e) {
    throw Failure(std::string("tasodifiy kalit olinmadi (NTSTATUS ") + e.what() + ")");
  }
  Bytes blob;
  try {
    blob = services.protector.protect(raw.bytes);
  } catch (const KeyProtectError& e) {
    throw Failure(std::string("DPAPI CryptProtectData: ") + e.what());
  }

  writeKeyFile(keyFile, blob);
  return DbKey(DbKey::Form::Raw, toHex(raw.bytes));
}

// A key kept in a weaker form than the protector now offers (the file form,
// once the session has a Secret Service) is protected again. The file is
// replaced only after the new form has given the same key back, and in one
// rename: at every moment one of the two forms opens it. Any failure leaves
// the old file as it was.
void strengthenProtection(const Bytes& blob, std::span<const std::uint8_t> raw, const fs::path& keyFile,
                          KeyProtector& protector) {
  if (!protector.weakerForm(blob)) return;
  try {
    const Bytes stronger = protector.protect(raw);
    if (protector.weakerForm(stronger)) return;  // nothing stronger answers here
    Wiped check{protector.unprotect(stronger)};
    if (!std::ranges::equal(check.bytes, raw)) throw KeyProtectError("qayta o'qilgan kalit boshqacha");
    writeKeyFile(keyFile, stronger);
    logToFile("info", "db.key kaliti Secret Service'ga ko'chirildi");
  } catch (const std::exception& e) {
    logToFile("warn", std::string("db.key kaliti Secret Service'ga ko'chirilmadi, fayl shaklida qoldi: ") + e.what());
  }
}

std::string keyLostQuestion() {
  return "Baza kaliti yo'qolgan (Windows hisobi o'zgargan bo'lishi mumkin), eski baza ochilmaydi.\n\n"
         "Oxirgi ma'lumot bo'yicha yuborilmagan buyurtma YO'Q. Yangi baza yaratilsinmi? Eski fayl o'chirilmaydi "
         "(nomi o'zgartirib saqlanadi); menyu va zal serverdan qayta yuklanadi.";
}

// A database exists that cannot be unlocked. It is set aside (never deleted)
// only when the queue counter says nothing is waiting and the user agrees.
DbKey keyLost(const std::string& reason, const fs::path& localDataFolder, const fs::path& databasePath,
              const fs::path& keyFile, KeyServices& services) {
  const std::optional<std::int64_t> queued = readQueueCount(localDataFolder);
  if (!queued || *queued != 0) {
    throw Failure(std::string(KEY_LOST_PREFIX) + "baza kaliti ochilmayapti (" + reason +
                  "). Navbatda yuborilmagan buyurtmalar: " + (queued ? std::to_string(*queued) : "noma'lum") +
                  " — shuning uchun baza avtomatik qayta yaratilmaydi. Administratorga xabar bering: bazani "
                  "(kavrol_pos.db) NUSXALAB oling va o'chirmang; kalitni tiklash yoki qo'lda hal qilish kerak.");
  }
  if (!services.messageBox.askYesNo(keyLostQuestion())) {
    throw Failure(std::string(KEY_LOST_PREFIX) + "yangi baza yaratish bekor qilindi (" + reason + ")");
  }
  const std::string stamp = ".lost-" + std::to_string(services.nowSeconds());
  for (std::string_view suffix : DB_SUFFIXES) {
    const fs::path file = withSuffix(databasePath, suffix);
    std::error_code ec;
    if (!fs::exists(file, ec)) continue;
    fs::rename(file, withSuffix(file, stamp), ec);
    if (ec) throw Failure("eski baza chetga surilmadi: " + ec.message());
  }
  return createKey(keyFile, services);
}

}  // namespace

DbKey::DbKey(DbKey&& other) noexcept : form_(other.form_), value_(std::move(other.value_)) {}

DbKey::~DbKey() { OPENSSL_cleanse(value_.data(), value_.size()); }

std::string DbKey::pragma() const {
  if (form_ == Form::Raw) return "PRAGMA key = \"x'" + value_ + "'\"";
  return "PRAGMA key = " + sqlQuoted(value_);
}

std::optional<std::string> passphraseFrom(const std::optional<std::string>& variable) {
  if (!variable || !utf8::valid(*variable) || trimText(*variable).empty()) return std::nullopt;
  return variable;
}

DbKey obtainKey(const std::optional<std::string>& passphrase, const fs::path& localDataFolder,
                const fs::path& databasePath, KeyServices& services) {
  if (passphrase) return DbKey(DbKey::Form::Passphrase, *passphrase);

  const fs::path keyFile = localDataFolder / KEY_FILE_NAME;
  const auto lost = [&](const std::string& reason) {
    return keyLost(reason, localDataFolder, databasePath, keyFile, services);
  };

  Bytes blob;
  if (const int error = readWhole(keyFile, blob)) {
    if (error == ENOENT) {
      std::error_code ec;
      if (!fs::exists(databasePath, ec)) return createKey(keyFile, services);
      return lost("kalit fayli yo'q");
    }
    return lost("kalit fayli o'qilmadi: " + systemErrorText(error));
  }

  Wiped raw;
  try {
    raw.bytes = services.protector.unprotect(blob);
  } catch (const KeyProtectError& e) {
    return lost(std::string("DPAPI CryptUnprotectData: ") + e.what());
  }
  if (raw.bytes.size() != RAW_KEY_BYTES) return lost("kalit fayli yaroqsiz");
  strengthenProtection(blob, raw.bytes, keyFile, services.protector);
  return DbKey(DbKey::Form::Raw, toHex(raw.bytes));
}

}  // namespace kavrol::host
