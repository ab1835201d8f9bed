// The diagnostic log: logs/pos.log in the local data folder, one line per
// entry, rotated once to pos.log.1 above 512 KiB. Writing never fails anything.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavrol::host {

inline constexpr std::uintmax_t LOG_ROTATE_BYTES = 524288;
inline constexpr std::size_t LOG_MESSAGE_MAX_CHARS = 1000;
inline constexpr std::size_t LOG_LEVEL_MAX_CHARS = 8;

// Sets the folder whose `logs` subfolder receives the log (once, during start-up).
// Before it, log lines are dropped.
void setLogFolder(const std::filesystem::path& localDataFolder);

// Appends one line at the current UTC time. Never throws.
void logToFile(std::string_view level, std::string_view message) noexcept;

// The pieces, for tests.
std::string cleanLevel(std::string_view level);
std::string cleanMessage(std::string_view message);
std::string formatLogLine(std::int64_t unixSeconds, std::string_view level, std::string_view message);
void appendLogLine(const std::filesystem::path& localDataFolder, std::int64_t unixSeconds, std::string_view level,
                   std::string_view message) noexcept;

}  // namespace kavrol::host
