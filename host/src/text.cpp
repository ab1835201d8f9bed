#include "text.hpp"

#include <array>
#include <charconv>

namespace kavrol::host {

namespace {

// Length of the UTF-8 sequence starting at `at`, or 0 when it is not valid.
std::size_t sequenceLength(std::string_view text, std::size_t at, char32_t* codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *codePoint = cp;
  return length;
}

constexpr std::array<char32_t, 16> UNICODE_SPACES = {0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                                     0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029};

bool isWhiteSpace(char32_t cp) {
  if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D)) return true;
  if (cp == 0x202F || cp == 0x205F || cp == 0x3000) return true;
  for (char32_t s : UNICODE_SPACES) {
    if (cp == s) return true;
  }
  return false;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  char32_t cp = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequenceLength(text, i, &cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string_view trimWhiteSpace(std::string_view text) {
  // Leading: walk forward over white space.
  std::size_t begin = 0;
  char32_t cp = 0;
  while (begin < text.size()) {
    const std::size_t n = sequenceLength(text, begin, &cp);
    if (n == 0 || !isWhiteSpace(cp)) break;
    begin += n;
  }
  // Trailing: find the end of the last character that is not white space.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    const std::size_t n = sequenceLength(text, i, &cp);
    if (n == 0) {
      end = ++i;
      continue;
    }
    i += n;
    if (!isWhiteSpace(cp)) end = i;
  }
  return text.substr(begin, end - begin);
}

std::optional<std::int64_t> parseInt64(std::string_view text) {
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
    hex += DIGITS[b >> 4];
    hex += DIGITS[b & 0x0F];
  }
  return hex;
}

}  // namespace kavrol::host
