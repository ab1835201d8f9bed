#include "startup.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "db_key.hpp"
#include "failure.hpp"
#include "log.hpp"
#include "paths.hpp"
#include "queue_counter.hpp"

namespace kavrol::host {

namespace fs = std::filesystem;

namespace {

// Failure texts with this prefix tell of a damaged store that was kept aside;
// they are shown under the heading for a wrong key or a damaged file.
constexpr std::string_view STORE_DAMAGED_PREFIX = "BAZA_BUZILGAN: ";
constexpr std::string_view WRONG_KEY_OR_DAMAGED = "Baza kaliti noto'g'ri yoki baza fayli buzilgan.";

struct FailureAdvice {
  std::string_view heading;
  std::string_view advice;
};

FailureAdvice adviceFor(std::string_view m) {
  if (m.starts_with(KEY_LOST_PREFIX)) {
    return {"Baza kaliti yo'qolgan yoki ochilmayapti.", m.substr(KEY_LOST_PREFIX.size())};
  }
  if (m.starts_with(STORE_DAMAGED_PREFIX)) return {WRONG_KEY_OR_DAMAGED, m.substr(STORE_DAMAGED_PREFIX.size())};
  if (m.find("not a database") != std::string_view::npos || m.find("file is encrypted") != std::string_view::npos) {
    return {WRONG_KEY_OR_DAMAGED,
            "Kalit o'zgargan bo'lishi mumkin. Administratorga xabar bering; ma'lumotni o'chirmang (navbatdagi "
            "buyurtmalar shu bazada)."};
  }
  return {"Ilova ishga tushmadi.", "Administratorga xabar bering va shu oynadagi matnni ko'rsating."};
}

void createFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw StartupFailure("papka yaratilmadi (" + folder.string() + "): " + ec.message(), false);
}

[[noreturn]] void failWithDialog(const std::string& m, MessageBox& messageBox) {
  logToFile("error", m);
  messageBox.showError(startupFailureText(m));
  throw StartupFailure(m, true);
}

// The data folder must let the program read and write in it; otherwise the key
// file only looks lost.
void checkFolderAccess(const fs::path& folder, MessageBox& messageBox) {
  if (::access(folder.c_str(), R_OK | W_OK | X_OK) == 0) return;
  failWithDialog("ma'lumot papkasiga kirib bo'lmadi (" + folder.string() + "): " + systemErrorText(errno), messageBox);
}

// A damaged store is kept next to where it was, under its name + ".damaged-"
// + seconds since 1970; nothing here deletes or overwrites a file.
constexpr std::string_view DAMAGED_SUFFIX = ".damaged-";

enum class Keep { Rename, Copy };

fs::path keptName(const fs::path& file, std::int64_t now) {
  return withSuffix(file, std::string(DAMAGED_SUFFIX) + std::to_string(now));
}

void keep(const fs::path& file, std::int64_t now, Keep how) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  const fs::path kept = keptName(file, now);
  if (fs::exists(kept, ec)) throw Failure("buzilgan baza saqlab qo'yilmadi: " + kept.string() + " allaqachon bor");
  if (how == Keep::Rename) {
    fs::rename(file, kept, ec);
  } else {
    fs::copy_file(file, kept, ec);
  }
  if (ec) throw Failure("buzilgan baza saqlab qo'yilmadi (" + file.string() + "): " + ec.message());
}

// Renames the store's files, and queue.count (it tells what they held), so
// that the next start makes a new store. Answers the kept database file.
fs::path setDamagedStoreAside(const fs::path& databasePath, const fs::path& localDataFolder, std::int64_t now) {
  for (std::string_view suffix : DB_SUFFIXES) keep(withSuffix(databasePath, suffix), now, Keep::Rename);
  keep(localDataFolder / QUEUE_COUNT_FILE, now, Keep::Rename);
  return keptName(databasePath, now);
}

// Copies the store's file and its -wal, which still holds what the engine
// dropped; the store stays in use. Answers the kept database file.
fs::path copyDamagedStore(const fs::path& databasePath, std::int64_t now) {
  for (std::string_view suffix : {"", "-wal"}) keep(withSuffix(databasePath, suffix), now, Keep::Copy);
  return keptName(databasePath, now);
}

// The failure text for a damaged store: what may be lost and where the damaged
// file is.
std::string damagedStoreText(const StoreDamaged& damage, const fs::path& kept) {
  std::string m(STORE_DAMAGED_PREFIX);
  m.append("baza fayli buzilgan (")
      .append(damage.what())
      .append("). Yuborilmagan buyurtmalardan yo'qolgan bo'lishi mumkin: ");
  m.append(damage.atRisk ? std::to_string(*damage.atRisk) : "noma'lum");
  m.append(".");
  std::error_code ec;
  if (fs::exists(kept, ec)) {
    m.append(" Buzilgan fayl saqlab qo'yildi: ").append(kept.string());
    m.append(" — uni o'chirmang, administratorga xabar bering.");
  }
  if (damage.whole) m.append(" Keyingi ishga tushishda yangi baza yaratiladi; menyu va zal serverdan qayta yuklanadi.");
  return m;
}

// Keeps the damaged store aside (a sound store whose -wal lost events is
// copied and its counter set to what it holds) and tells what may be lost.
[[noreturn]] void keepDamagedStore(const StoreDamaged& damage, const StartedHost& host, StartupServices& services) {
  const std::int64_t now = services.nowSeconds();
  fs::path kept;
  try {
    if (damage.whole) {
      kept = setDamagedStoreAside(host.databasePath, host.folders.local, now);
    } else {
      kept = copyDamagedStore(host.databasePath, now);
    }
  } catch (const Failure& e) {
    failWithDialog(std::string(damage.what()) + "; " + e.what(), services.messageBox);
  }
  if (!damage.whole) {
    // Said in the dialog: from now on the counter follows what the store holds.
    writeQueueCount(host.folders.local, damage.queued);
  }
  failWithDialog(damagedStoreText(damage, kept), services.messageBox);
}

}  // namespace

std::string startupFailureText(std::string_view m) {
  const FailureAdvice a = adviceFor(m);
  std::string text = "Kavrol POS ochilmadi.\n\n";
  text.append(a.heading).append("\n\n").append(a.advice).append("\n\nTexnik tafsilot: ").append(m);
  return text;
}

StartedHost runStartupHook(StartupServices& services) {
  StartedHost host;
  try {
    host.folders = resolveDataFolders(services.env);
  } catch (const Failure& e) {
    throw StartupFailure(e.what(), false);
  }
  createFolder(host.folders.roaming);
  createFolder(host.folders.local);
  setLogFolder(host.folders.local);
  checkFolderAccess(host.folders.local, services.messageBox);

  const fs::path localDb = host.folders.local / DB_FILE_NAME;
  const DatabasePlacement placement = placeDatabase(host.folders.roaming / DB_FILE_NAME, localDb);
  if (!placement.logLevel.empty()) logToFile(placement.logLevel, placement.logMessage);
  host.databasePath = placement.openPath;

  KeyServices keyServices{services.protector, services.random, services.messageBox, services.nowSeconds};
  try {
    const DbKey key =
        obtainKey(passphraseFrom(services.env(DB_KEY_ENV)), host.folders.local, host.databasePath, keyServices);
    host.store = Store::open(host.databasePath, key, host.folders.local);
  } catch (const StoreDamaged& damage) {
    keepDamagedStore(damage, host, services);
  } catch (const Failure& e) {
    failWithDialog(e.what(), services.messageBox);
  }

  try {
    host.queued = host.store->queueSize();
  } catch (const Failure& e) {
    throw StartupFailure(e.what(), false);
  }
  writeQueueCount(host.folders.local, host.queued);
  return host;
}

std::int64_t systemNowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace kavrol::host
