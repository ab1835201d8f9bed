#include <array>

#include "kavrol/text/trim.hpp"

namespace kavrol {

namespace {

// The multi-byte white space, UTF-8 encoded: U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.
constexpr std::array<std::string_view, 19> WIDE_SPACES = {
    "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF",
};

bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the white space at the front (or the back) of the text, 0 when none.
std::size_t spaceAt(std::string_view text, bool front) {
  if (text.empty()) return 0;
  if (asciiSpace(front ? text.front() : text.back())) return 1;
  for (std::string_view space : WIDE_SPACES) {
    if (front ? text.starts_with(space) : text.ends_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

std::string_view trimText(std::string_view text) {
  while (const std::size_t n = spaceAt(text, true)) text.remove_prefix(n);
  while (const std::size_t n = spaceAt(text, false)) text.remove_suffix(n);
  return text;
}

}  // namespace kavrol
