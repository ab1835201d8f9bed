/*
 * A recursive-descent JSON parser with strict syntax: no trailing commas, no leading zeros,
 * strings must be well-formed UTF-8 with paired surrogates, and nesting is capped at MAX_DEPTH.
 * readJson drives JsonReader. value dispatches on the first non-space byte to object, array,
 * rawString, a literal or number, and finish then demands that only whitespace follows. All
 * methods share the forward-only cursor at_; begin_ serves only to report byte offsets in errors.
 * Whole numbers that fit become int64 or uint64 values, and every other number becomes a double.
 */
#include "kavrol/boundary/json_read.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "kavrol/text/utf8.hpp"

namespace kavrol::api {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// strtod reads the decimal point of the C locale in effect, which a host
// program may have changed; the text is adapted to it.
double floating(const char* from, const char* to) {
  std::string text(from, to);
  // Example: under a locale whose decimal point is ',', the text "1.5" is rewritten as "1,5", so
  // strtod reads 1.5 instead of stopping at the dot.
  const char point = *std::localeconv()->decimal_point;
  if (point != '.') {
    for (char& c : text) {
      if (c == '.') c = point;
    }
  }
  // number has already checked the text's shape, so strtod's end pointer is not needed.
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

Json readJson(std::string_view text) {
  JsonReader reader(text);
  // Depth starts at 0; object and array add one before checking it against MAX_DEPTH.
  Json value = reader.value(0);
  reader.finish();
  return value;
}

JsonReader::JsonReader(std::string_view text)
    : at_(text.data()), begin_(text.data()), end_(text.data() + text.size()) {}

void JsonReader::fail(const char* what) const {
  // Every syntax error is a JsonSyntaxError carrying the offset from the start of the text, e.g.
  // "invalid literal at byte 12".
  throw JsonSyntaxError(std::string(what) + " at byte " + std::to_string(at_ - begin_));
}

// Only the four JSON whitespace bytes are skipped; other control bytes are left for the syntax
// checks.
void JsonReader::skipSpace() {
  while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
}

// Matches only at the cursor itself, without skipping whitespace, for use inside tokens where
// spaces are not allowed.
bool JsonReader::takeHere(char c) {
  if (at_ != end_ && *at_ == c) {
    ++at_;
    return true;
  }
  return false;
}

// Peeks past whitespace without consuming the character.
bool JsonReader::sees(char c) {
  skipSpace();
  return at_ != end_ && *at_ == c;
}

bool JsonReader::take(char c) {
  skipSpace();
  return takeHere(c);
}

void JsonReader::expect(char c) {
  if (!take(c)) {
    // The message is built in a local array with the expected character quoted, e.g. "expected
    // ':'".
    const char what[] = {'e', 'x', 'p', 'e', 'c', 't', 'e', 'd', ' ', '\'', c, '\'', '\0'};
    fail(what);
  }
}

void JsonReader::finish() {
  skipSpace();
  if (at_ != end_) fail("unexpected text after the value");
}

// Whitespace-tolerant entry for reading one string token from outside the value dispatch.
std::string JsonReader::string() {
  skipSpace();
  if (at_ == end_ || *at_ != '"') fail("expected a string");
  return rawString();
}

void JsonReader::expectWord(std::string_view word) {
  // The length is checked first, so a cut-off literal such as "tru" at the end of the text fails
  // instead of reading past end_.
  if (std::size_t(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) fail("invalid literal");
  at_ += word.size();
}

Json JsonReader::value(std::size_t depth) {
  skipSpace();
  if (at_ == end_) fail("unexpected end of text");
  switch (*at_) {
    case '{': return object(depth + 1);
    case '[': return array(depth + 1);
    case '"': return Json(rawString());
    case 't': expectWord("true"); return Json(true);
    case 'f': expectWord("false"); return Json(false);
    case 'n': expectWord("null"); return Json(nullptr);
    // Any other byte, such as a stray '}' or a letter, goes to number, which reports it as an
    // invalid number.
    default: return number();
  }
}

Json JsonReader::object(std::size_t depth) {
  // The check runs before the bracket is consumed, so the first container nested beyond MAX_DEPTH
  // fails and its offset points at that bracket.
  if (depth > MAX_DEPTH) fail("nesting too deep");
  ++at_;
  Json out = Json::object();
  auto& members = out.get_ref<Json::object_t&>();
  // "{}" and "{ }" return at once, before a member name is demanded.
  if (take('}')) return out;
  for (;;) {
    skipSpace();
    if (at_ == end_ || *at_ != '"') fail("expected a member name");
    std::string key = rawString();
    expect(':');
    Json member = value(depth);
    // A repeated name keeps its first place and takes the last value.
    members.emplace(std::move(key), nullptr).first->second = std::move(member);
    if (take(',')) continue;
    if (take('}')) return out;
    // Reached by input such as {"a":1 "b":2}, where a member is followed by neither separator.
    fail("expected ',' or '}'");
  }
}

Json JsonReader::array(std::size_t depth) {
  if (depth > MAX_DEPTH) fail("nesting too deep");
  ++at_;
  Json out = Json::array();
  auto& items = out.get_ref<Json::array_t&>();
  // An empty array returns here; otherwise every item is parsed at the same depth as its siblings.
  if (take(']')) return out;
  for (;;) {
    items.push_back(value(depth));
    if (take(',')) continue;
    if (take(']')) return out;
    fail("expected ',' or ']'");
  }
}

// A string's text, its escapes resolved; the opening quote is at at_.
std::string JsonReader::rawString() {
  ++at_;
  std::string out;
  for (;;) {
    // Copy the plain run up to the next quote, escape, control or non-ASCII byte.
    const char* run = at_;
    while (at_ != end_) {
      const auto c = static_cast<unsigned char>(*at_);
      // Non-ASCII bytes stop the run so utf8Sequence can validate the whole character; control
      // bytes stop it so they can be refused.
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++at_;
    }
    out.append(run, std::size_t(at_ - run));
    if (at_ == end_) fail("unterminated string");
    const auto c = static_cast<unsigned char>(*at_);
    if (c == '"') {
      ++at_;
      return out;
    }
    // Raw control bytes such as a literal newline must be escaped.
    if (c < 0x20) fail("control character in a string");
    if (c == '\\') {
      escape(out);
    } else {
      utf8Sequence(out);
    }
  }
}

void JsonReader::escape(std::string& out) {
  ++at_;
  if (at_ == end_) fail("unterminated string");
  // The post-increment moves past the escape letter; the default case steps back so the error
  // offset points at the bad letter.
  switch (*at_++) {
    case '"': out.push_back('"'); return;
    case '\\': out.push_back('\\'); return;
    case '/': out.push_back('/'); return;
    case 'b': out.push_back('\b'); return;
    case 'f': out.push_back('\f'); return;
    case 'n': out.push_back('\n'); return;
    case 'r': out.push_back('\r'); return;
    case 't': out.push_back('\t'); return;
    case 'u': break;
    default: --at_; fail("invalid escape");
  }
  std::uint32_t code = hex4();
  if (code >= 0xD800 && code <= 0xDBFF) {
    if (!(takeHere('\\') && takeHere('u'))) fail("lone surrogate in a string");
    const std::uint32_t low = hex4();
    if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate in a string");
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  } else if (code >= 0xDC00 && code <= 0xDFFF) {
    fail("lone surrogate in a string");
  }
  utf8::append(out, code);
}

std::uint32_t JsonReader::hex4() {
  // Checking the length first lets the loop read four bytes without testing end_; at_ advances as
  // it goes, so a failure offset points just past the bad digit.
  if (end_ - at_ < 4) fail("invalid \\u escape");
  std::uint32_t code = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = *at_++;
    code <<= 4;
    if (c >= '0' && c <= '9')
      code |= std::uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f')
      code |= std::uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      code |= std::uint32_t(c - 'A' + 10);
    else
      fail("invalid \\u escape");
  }
  return code;
}

// One well-formed multi-byte UTF-8 character (no overlong forms, no
// surrogates, nothing above U+10FFFF), copied as it stands.
void JsonReader::utf8Sequence(std::string& out) {
  // A result of 0 means the bytes at the cursor do not begin one complete, valid character.
  const std::size_t n = utf8::wellFormedLength({at_, std::size_t(end_ - at_)});
  if (n == 0) fail("ill-formed UTF-8 in a string");
  out.append(at_, n);
  at_ += n;
}

Json JsonReader::number() {
  const char* start = at_;
  const bool negative = takeHere('-');
  // A lone '-', or a number starting with '.', fails here.
  if (at_ == end_ || !digit(*at_)) fail("invalid number");
  // A leading zero is taken alone, so "012" reads as 0 and the leftover "12" is refused by the
  // caller or by finish.
  if (*at_ == '0') {
    ++at_;
  } else {
    while (at_ != end_ && digit(*at_)) ++at_;
  }
  bool whole = true;
  if (takeHere('.')) {
    whole = false;
    if (at_ == end_ || !digit(*at_)) fail("invalid number");
    while (at_ != end_ && digit(*at_)) ++at_;
  }
  if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
    whole = false;
    ++at_;
    // At most one sign is taken after the exponent marker.
    if (!takeHere('+')) takeHere('-');
    if (at_ == end_ || !digit(*at_)) fail("invalid number");
    while (at_ != end_ && digit(*at_)) ++at_;
  }
  // Only numbers without a fraction or an exponent try exact integer parsing, negatives as int64
  // and others as uint64. A value that does not fit, such as 18446744073709551616, fails
  // from_chars and falls through to the double path.
  if (whole) {
    if (negative) {
      std::int64_t v = 0;
      if (std::from_chars(start, at_, v).ec == std::errc{}) return Json(v);
    } else {
      std::uint64_t v = 0;
      if (std::from_chars(start, at_, v).ec == std::errc{}) return Json(v);
    }
  }
  const double v = floating(start, at_);
  // strtod returns ±HUGE_VAL on overflow, so input like "1e400" is an error, while an underflow
  // toward zero is accepted.
  if (v == HUGE_VAL || v == -HUGE_VAL) fail("number out of range");
  return Json(v);
}

}  // namespace kavrol::api
