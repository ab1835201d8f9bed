/*
 * Parses signed decimal integers and renders bytes as lowercase hexadecimal text.
 */
#include "text.hpp"

#include <charconv>

namespace kavrol::host {

std::optional<std::int64_t> parseInt64(std::string_view text) {
  // from_chars takes a minus but not a plus, so one plus is dropped here; "+42" gives 42, while
  // "++5" then fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High nibble first, so byte 0xAB gives "ab".
    hex += DIGITS[b >> 4];
    hex += DIGITS[b & 0x0F];
  }
  return hex;
}

}  // namespace kavrol::host
