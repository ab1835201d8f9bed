// UTF-8 text as code points. Paper layout counts characters, not bytes, and
// every character the terminal prints lies in the Basic Multilingual Plane.
#pragma once

#include <string>
#include <string_view>

namespace kavrol::utf8 {

// A malformed sequence becomes U+FFFD, which has no glyph and therefore
// prints as a visible box instead of disappearing.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
void append(std::string& out, char32_t cp);

// Number of code points (malformed sequences count one each).
std::size_t length(std::string_view text);

}  // namespace kavrol::utf8
