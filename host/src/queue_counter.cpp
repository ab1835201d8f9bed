#include "queue_counter.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "durable_file.hpp"
#include "kavrol/text/trim.hpp"
#include "text.hpp"

namespace kavrol::host {

void writeQueueCount(const std::filesystem::path& localDataFolder, std::int64_t count) noexcept {
  // Replaced whole, never truncated in place: a power cut must not leave an
  // empty counter beside a store full of unsent events. The counter is
  // advisory; failing to write it never fails a command.
  try {
    const std::string text = std::to_string(std::max<std::int64_t>(count, 0));
    (void)replaceDurably(localDataFolder / QUEUE_COUNT_FILE,
                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  } catch (...) {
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
