// The per-user data folders and the move of a database left in the old
// (roaming) folder to the local one.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "environment.hpp"

namespace kavrol::host {

namespace fs = std::filesystem;

inline constexpr std::string_view DB_FILE_NAME = "kavrol_pos.db";
// The database file and its companions, in the order they are moved or set aside.
inline constexpr std::array<std::string_view, 3> DB_SUFFIXES = {"", "-wal", "-shm"};

struct DataFolders {
  fs::path roaming;  // $XDG_CONFIG_HOME/uz.kavrol.pos: read only to move an old database
  fs::path local;    // $XDG_DATA_HOME/uz.kavrol.pos: database, key, queue counter, logs
};

// Resolves both folders from the XDG variables (or their defaults under
// $HOME). Throws Failure when no home folder can be found.
DataFolders resolveDataFolders(const EnvLookup& env);

fs::path withSuffix(const fs::path& file, std::string_view suffix);

// The database to open and the log line that tells how it was chosen.
struct DatabasePlacement {
  fs::path openPath;
  std::string logLevel;  // empty when there is nothing to log
  std::string logMessage;
};

// Moves an old database from `roamingDb` to `localDb` when only the roaming
// one exists, rolling back a partial move, and chooses the file to open.
DatabasePlacement placeDatabase(const fs::path& roamingDb, const fs::path& localDb);

}  // namespace kavrol::host
