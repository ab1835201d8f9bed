#include "queue_counter.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "kavrol/text/trim.hpp"
#include "text.hpp"

namespace kavrol::host {

void writeQueueCount(const std::filesystem::path& localDataFolder, std::int64_t count) noexcept {
  try {
    std::ofstream out(localDataFolder / QUEUE_COUNT_FILE, std::ios::binary | std::ios::trunc);
    out << std::max<std::int64_t>(count, 0);
  } catch (...) {
    // The counter is advisory; failing to write it never fails a command.
  }
}

std::optional<std::int64_t> readQueueCount(const std::filesystem::path& localDataFolder) {
  std::ifstream in(localDataFolder / QUEUE_COUNT_FILE, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return parseInt64(trimText(text));
}

}  // namespace kavrol::host
