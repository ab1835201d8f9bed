#include "kavrol/floor/table_number.hpp"

#include <string>

#include "kavrol/text/utf8.hpp"

namespace kavrol {

namespace {

// Case folding of the letters table labels are written with: Latin (Latin-1
// and Latin Extended-A), Greek and Cyrillic (Russian and Uzbek letters).
char32_t folded(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c == 0x178) return 0xFF;
  // Latin Extended-A pairs upper then lower; the runs 0x139..0x148 and
  // 0x179..0x17E start on an odd code point.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1 ? c + 1 : c;
  if ((c >= 0x100 && c <= 0x137 && c != 0x130 && c != 0x131) || (c >= 0x14A && c <= 0x177)) {
    return c % 2 == 0 ? c + 1 : c;
  }
  if ((c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F)) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if ((c >= 0x490 && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF)) return c % 2 == 0 ? c + 1 : c;
  return c;
}

int sign(long long v) { return (v > 0) - (v < 0); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two runs of decimal digits as numbers, of any length.
int compareDigits(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return sign(a.compare(b));
}

}  // namespace

int compareLabelText(std::string_view a, std::string_view b) {
  const std::u32string x = utf8::decode(a), y = utf8::decode(b);
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t fx = folded(x[i]), fy = folded(y[i]);
    if (fx != fy) return fx < fy ? -1 : 1;
  }
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  // Equal but for case: the first letter that differs decides, lower case first.
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return x[i] == folded(x[i]) ? -1 : 1;
  }
  return 0;
}

int compareTableNumber(std::string_view a, std::string_view b) {
  const auto split = [](std::string_view label) {
    std::size_t cut = label.size();
    while (cut > 0 && isDigit(label[cut - 1])) --cut;
    return std::pair{label.substr(0, cut), label.substr(cut)};
  };
  const auto [prefixA, digitsA] = split(a);
  const auto [prefixB, digitsB] = split(b);
  if (const int byPrefix = compareLabelText(prefixA, prefixB); byPrefix != 0) return byPrefix;
  if (digitsA.empty() || digitsB.empty()) {
    if (digitsA.empty() && digitsB.empty()) return compareLabelText(a, b);
    return digitsA.empty() ? 1 : -1;
  }
  if (const int byNumber = compareDigits(digitsA, digitsB); byNumber != 0) return byNumber;
  return compareLabelText(a, b);
}

}  // namespace kavrol
