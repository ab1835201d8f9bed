// UTF-8 text as code points, the one decoder and encoder of the core and the
// host. Paper layout counts characters, not bytes, and every character the
// terminal prints lies in the Basic Multilingual Plane.
#pragma once

#include <string>
#include <string_view>

namespace kavrol::utf8 {

// The length of the well-formed UTF-8 character the text starts with (no
// overlong forms, no surrogates, nothing above U+10FFFF), 0 when it does not
// start with one.
std::size_t wellFormedLength(std::string_view text);

// Every character is well formed.
bool valid(std::string_view text);

// A malformed sequence becomes U+FFFD, which has no glyph and therefore
// prints as a visible box instead of disappearing.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
void append(std::string& out, char32_t cp);

// Number of code points (malformed sequences count one each).
std::size_t length(std::string_view text);

}  // namespace kavrol::utf8
