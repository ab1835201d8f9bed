#include "startup.hpp"

#include <chrono>
#include <system_error>

#include "db_key.hpp"
#include "failure.hpp"
#include "log.hpp"
#include "queue_counter.hpp"

namespace kavrol::host {

namespace fs = std::filesystem;

namespace {

struct FailureAdvice {
  std::string_view heading;
  std::string_view advice;  // empty: the failure text without its prefix
};

FailureAdvice adviceFor(std::string_view m) {
  if (m.starts_with(KEY_LOST_PREFIX)) return {"Baza kaliti yo'qolgan yoki ochilmayapti.", {}};
  if (m.find("not a database") != std::string_view::npos || m.find("file is encrypted") != std::string_view::npos) {
    return {"Baza kaliti noto'g'ri yoki baza fayli buzilgan.",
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

}  // namespace

std::string startupFailureText(std::string_view m) {
  const FailureAdvice a = adviceFor(m);
  const std::string_view advice = a.advice.empty() ? m.substr(KEY_LOST_PREFIX.size()) : a.advice;
  std::string text = "Kavrol POS ochilmadi.\n\n";
  text.append(a.heading).append("\n\n").append(advice).append("\n\nTexnik tafsilot: ").append(m);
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

  const fs::path localDb = host.folders.local / DB_FILE_NAME;
  const DatabasePlacement placement = placeDatabase(host.folders.roaming / DB_FILE_NAME, localDb);
  if (!placement.logLevel.empty()) logToFile(placement.logLevel, placement.logMessage);
  host.databasePath = placement.openPath;

  KeyServices keyServices{services.protector, services.random, services.messageBox, services.nowSeconds};
  try {
    const DbKey key =
        obtainKey(passphraseFrom(services.env(DB_KEY_ENV)), host.folders.local, host.databasePath, keyServices);
    host.store = Store::open(host.databasePath, key, host.folders.local);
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
