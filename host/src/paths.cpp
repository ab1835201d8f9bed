/*
 * Resolves the roaming and local data folders from the XDG variables, falling back to folders
 * under the home folder, and decides which database file to open. placeDatabase first lets
 * moveOldDatabase carry the database and its -wal and -shm companions from the roaming folder to
 * the local one, renaming back any already moved when a rename fails. It then maps the outcome to
 * an open path and a log line.
 */
#include "paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <system_error>
#include <vector>

#include "app_info.hpp"
#include "failure.hpp"

namespace kavrol::host {

namespace {

// An unset, empty or relative value counts as absent, so the caller falls back to the default
// under the home folder.
std::optional<fs::path> absoluteFromEnv(const EnvLookup& env, std::string_view name) {
  const auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  fs::path path(*value);
  // Relative values are invalid for the XDG variables and are ignored.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

// HOME wins; otherwise the password entry of the real user id is used, and only an absolute home
// directory is accepted.
fs::path homeFolder(const EnvLookup& env) {
  if (auto home = absoluteFromEnv(env, "HOME")) return *home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return fs::path(found->pw_dir);
  }
  throw Failure("foydalanuvchi papkasi topilmadi (HOME o'rnatilmagan)");
}

fs::path xdgFolder(const EnvLookup& env, std::string_view variable, const fs::path& underHome) {
  if (auto value = absoluteFromEnv(env, variable)) return *value;
  return homeFolder(env) / underHome;
}

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Paths are compared after resolving symbolic links; when either cannot be resolved, a purely
// lexical comparison is used.
bool samePath(const fs::path& a, const fs::path& b) {
  std::error_code ec1, ec2;
  const fs::path ca = fs::weakly_canonical(a, ec1);
  const fs::path cb = fs::weakly_canonical(b, ec2);
  if (ec1 || ec2) return a.lexically_normal() == b.lexically_normal();
  return ca == cb;
}

struct MoveResult {
  enum class Kind { Nothing, Moved, Failed } kind;
  std::string failure;
};

MoveResult moveOldDatabase(const fs::path& roamingDb, const fs::path& localDb) {
  // Nothing happens when both paths name the same file, the roaming database is missing, or a
  // local one already exists, so a local database is never overwritten.
  if (samePath(roamingDb, localDb) || !present(roamingDb) || present(localDb)) return {MoveResult::Kind::Nothing, {}};
  std::error_code ec;
  fs::create_directories(localDb.parent_path(), ec);
  if (ec) return {MoveResult::Kind::Failed, "yangi papka yaratilmadi: " + ec.message()};

  std::vector<std::string_view> moved;
  for (std::string_view suffix : DB_SUFFIXES) {
    const fs::path from = withSuffix(roamingDb, suffix);
    if (!present(from)) continue;
    fs::rename(from, withSuffix(localDb, suffix), ec);
    if (ec) {
      // Rolls back in reverse order: if the main file and -wal moved but -shm failed, -wal and
      // then the main file are renamed back; rollback errors are ignored.
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        std::error_code ignored;
        fs::rename(withSuffix(localDb, *it), withSuffix(roamingDb, *it), ignored);
      }
      return {MoveResult::Kind::Failed, "baza yangi joyga surilmadi (" + from.string() + "): " + ec.message()};
    }
    moved.push_back(suffix);
  }
  return {MoveResult::Kind::Moved, {}};
}

}  // namespace

DataFolders resolveDataFolders(const EnvLookup& env) {
  return DataFolders{
      .roaming = xdgFolder(env, "XDG_CONFIG_HOME", ".config") / APP_IDENTIFIER,
      .local = xdgFolder(env, "XDG_DATA_HOME", fs::path(".local") / "share") / APP_IDENTIFIER,
  };
}

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
  fs::path result = file;
  result += std::string(suffix);
  return result;
}

DatabasePlacement placeDatabase(const fs::path& roamingDb, const fs::path& localDb) {
  const MoveResult result = moveOldDatabase(roamingDb, localDb);
  switch (result.kind) {
    case MoveResult::Kind::Moved: return {localDb, "info", "baza Roaming'dan Local'ga ko'chirildi"};
    case MoveResult::Kind::Failed:
      // The database stays usable where it is; the next start tries again.
      return {roamingDb, "error", result.failure};
    case MoveResult::Kind::Nothing: break;
  }
  if (!samePath(roamingDb, localDb) && present(roamingDb) && present(localDb)) {
    return {localDb, "warn", "ikki joyda baza bor — Local ishlatiladi, Roaming'dagisi tegilmadi"};
  }
  return {localDb, {}, {}};
}

}  // namespace kavrol::host
