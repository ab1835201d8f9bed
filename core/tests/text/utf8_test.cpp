// UTF-8 and trimming, the one decoder and the one trim the core and the host
// share.
#include "kavrol/text/utf8.hpp"

#include <gtest/gtest.h>

#include "kavrol/text/trim.hpp"

namespace kavrol {
namespace {

TEST(Utf8, WellFormedOrNot) {
  struct Case {
    std::string_view text;
    std::size_t first;  // wellFormedLength of the text
    bool valid;
  };
  const Case cases[] = {
      {"", 0, true},
      {"a", 1, true},
      {"\xD0\x9F\xD0\xBB\xD0\xBE\xD0\xB2", 2, true},  // Плов
      {"\xE2\x82\xAC", 3, true},                      // €
      {"\xF0\x9F\x8D\xB2", 4, true},                  // a bowl, outside the Basic Multilingual Plane
      {"\xF4\x8F\xBF\xBF", 4, true},                  // U+10FFFF, the last code point
      {"\x80", 0, false},                             // a continuation byte alone
      {"\xC0\xAF", 0, false},                         // overlong "/"
      {"\xC1\xBF", 0, false},
      {"\xE0\x9F\xBF", 0, false},      // overlong three bytes
      {"\xF0\x8F\xBF\xBF", 0, false},  // overlong four bytes
      {"\xED\xA0\x80", 0, false},      // a surrogate
      {"\xF4\x90\x80\x80", 0, false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, false},
      {"\xE2\x82", 0, false},  // cut short
      {"\xE2\x82"
       "a",
       0, false},
      {"a\xFF", 1, false},  // well formed first, then not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(utf8::wellFormedLength(c.text), c.first);
    EXPECT_EQ(utf8::valid(c.text), c.valid);
  }
}

// A malformed sequence is one U+FFFD and takes its lead byte with the
// continuation bytes that follow it, up to as many as the lead announced.
TEST(Utf8, DecodesMalformedSequencesAsOneReplacementEach) {
  struct Case {
    std::string_view text;
    std::u32string decoded;
  };
  const Case cases[] = {
      {"Osh \xE2\x82\xAC", U"Osh \u20AC"},
      {"\xE2\x82"
       "a",
       U"\uFFFD"
       "a"},
      {"\xC0\xAF"
       "a",
       U"\uFFFD"
       "a"},
      {"\xED\xA0\x80", U"\uFFFD"},
      {"\xF5\x80\x80\x80", U"\uFFFD"},
      {"\x80\x80", U"\uFFFD\uFFFD"},
      {"\xFF"
       "a",
       U"\uFFFD"
       "a"},
      {"\xE2", U"\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(utf8::decode(c.text), c.decoded);
    EXPECT_EQ(utf8::length(c.text), c.decoded.size());
  }
  EXPECT_EQ(utf8::encode(U"Osh \u20AC \U0001F372"), "Osh \xE2\x82\xAC \xF0\x9F\x8D\xB2");
}

// The white space of the page's text fields (JavaScript's trim) and nothing else.
TEST(Trim, BothEndsOfTheWhiteSpaceThePageTrims) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {"  Osh\t\n", "Osh"},
      {"\v\f\rOsh", "Osh"},
      {"\xC2\xA0Osh\xE3\x80\x80", "Osh"},                  // no-break space, ideographic space
      {"\xEF\xBB\xBFOsh\xE2\x80\xA8\xE2\x80\xA9", "Osh"},  // byte-order mark, line and paragraph separators
      {"\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xAF\xE2\x81\x9FOsh\xE1\x9A\x80", "Osh"},
      {"Osh  plov", "Osh  plov"},              // inside stays
      {"\xC2\x85Osh", "\xC2\x85Osh"},          // next line (U+0085) is not white space to the page
      {"\xE2\x80\x8BOsh", "\xE2\x80\x8BOsh"},  // nor the zero-width space
      {" \xC2\xA0 ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(trimText(c.text), c.trimmed);
  }
}

}  // namespace
}  // namespace kavrol
