/*
 * Appends diagnostic lines to logs/pos.log in a folder set at start-up; until setLogFolder runs,
 * logToFile drops every line. logToFile holds logMutex across the whole of appendLogLine, so
 * rotation and writes from concurrent logToFile callers never interleave. Each line is built by
 * formatLogLine from a cleaned level and message, and every failure is swallowed.
 */
#include "log.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <system_error>

namespace kavrol::host {

namespace fs = std::filesystem;

namespace {

// Written only when the file is empty, so each new or freshly rotated log starts with the UTF-8
// byte order mark.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::mutex logMutex;  // lines from concurrent callers are written whole
std::optional<fs::path> logFolder;

bool isUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

void setLogFolder(const fs::path& localDataFolder) {
  std::lock_guard lock(logMutex);
  logFolder = localDataFolder;
}

// Keeps only ASCII letters and digits, at most LOG_LEVEL_MAX_CHARS of them: "warn!" gives "warn",
// and "critical-error" stops at "critical" after eight characters.
std::string cleanLevel(std::string_view level) {
  std::string out;
  for (char c : level) {
    const bool asciiAlnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!asciiAlnum) continue;
    out += c;
    if (out.size() == LOG_LEVEL_MAX_CHARS) break;
  }
  return out;
}

std::string cleanMessage(std::string_view message) {
  std::string out;
  out.reserve(std::min(message.size(), LOG_MESSAGE_MAX_CHARS * 4));
  std::size_t chars = 0;
  // The break comes at the lead byte of character 1001, so the 1000th character keeps its
  // continuation bytes; CR and LF become spaces so an entry stays on one line.
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto c = static_cast<unsigned char>(message[i]);
    // Characters, not bytes, are counted: a character starts at every byte
    // that is not a UTF-8 continuation byte.
    if (!isUtf8Continuation(c) && chars++ == LOG_MESSAGE_MAX_CHARS) break;
    out += (c == '\r' || c == '\n') ? ' ' : static_cast<char>(c);
  }
  return out;
}

std::string formatLogLine(std::int64_t unixSeconds, std::string_view level, std::string_view message) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return std::string(stamp) + " UTC [" + cleanLevel(level) + "] " + cleanMessage(message) + "\n";
}

void appendLogLine(const fs::path& localDataFolder, std::int64_t unixSeconds, std::string_view level,
                   std::string_view message) noexcept {
  try {
    std::error_code ec;
    const fs::path folder = localDataFolder / "logs";
    fs::create_directories(folder, ec);
    if (ec) return;
    const fs::path file = folder / "pos.log";
    // A missing file makes file_size fail and skips rotation; above LOG_ROTATE_BYTES the file
    // becomes pos.log.1, replacing any earlier one.
    const auto size = fs::file_size(file, ec);
    if (!ec && size > LOG_ROTATE_BYTES) fs::rename(file, folder / "pos.log.1", ec);  // a failed rename is ignored

    const std::string line = formatLogLine(unixSeconds, level, message);
    std::FILE* out = std::fopen(file.c_str(), "ab");
    if (out == nullptr) return;
    // Seeking to the end first lets ftell give the file's size, so 0 means a new or just rotated
    // file.
    std::fseek(out, 0, SEEK_END);
    if (std::ftell(out) == 0) std::fwrite(BYTE_ORDER_MARK.data(), 1, BYTE_ORDER_MARK.size(), out);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fclose(out);
  } catch (...) {
    // Logging never fails its caller.
  }
}

void logToFile(std::string_view level, std::string_view message) noexcept {
  try {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    std::lock_guard lock(logMutex);
    if (!logFolder) return;
    appendLogLine(*logFolder, seconds, level, message);
  } catch (...) {
  }
}

}  // namespace kavrol::host
