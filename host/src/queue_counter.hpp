// queue.count: the number of unsent events as plain decimal text, kept beside
// the database so that the host can tell without the key whether an
// unreadable database still holds unsent events.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kavrol::host {

inline constexpr const char* QUEUE_COUNT_FILE = "queue.count";

// Writes the count (a negative one as 0) durably. Errors are ignored.
void writeQueueCount(const std::filesystem::path& localDataFolder, std::int64_t count) noexcept;

// The count, or nothing when the file is missing, unreadable or not a number
// after trimming white space.
std::optional<std::int64_t> readQueueCount(const std::filesystem::path& localDataFolder);

}  // namespace kavrol::host
