// Reading JSON text at the boundary. Every call from the page passes its
// arguments as JSON text, and the boot passes the whole event queue at once
// (hundreds of kilobytes); this reader builds the same value the general JSON
// parser would, several times faster, because it scans the text in place.
//
// It accepts exactly RFC 8259 JSON in UTF-8: the same numbers (whole numbers
// from 0 up as unsigned, negative ones as signed, anything else or out of
// range as floating point), escapes, surrogate pairs and well-formed UTF-8.
// A later duplicate key replaces an earlier one. Nesting deeper than
// MAX_DEPTH is refused instead of exhausting the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kavrol/boundary/api.hpp"

namespace kavrol::api {

inline constexpr std::size_t MAX_DEPTH = 256;

// The text is not JSON; the message names the byte offset.
struct JsonSyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Json readJson(std::string_view text);

// Step-by-step reading, for a function that takes what it needs from a large
// argument without building the whole value first. Every step skips the
// white space before it and fails with JsonSyntaxError.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text);

  // The next character is `c` (not consumed).
  bool sees(char c);
  // Consumes `c` when it comes next.
  bool take(char c);
  void expect(char c);
  std::string string();
  // One whole value, nested `depth` levels deep in the text.
  Json value(std::size_t depth);
  // Nothing but white space is left.
  void finish();

 private:
  const char* at_;
  const char* begin_;
  const char* end_;

  [[noreturn]] void fail(const char* what) const;
  void skipSpace();
  bool takeHere(char c);
  void expectWord(std::string_view word);
  Json object(std::size_t depth);
  Json array(std::size_t depth);
  std::string rawString();
  void escape(std::string& out);
  std::uint32_t hex4();
  void utf8Sequence(std::string& out);
  Json number();
};

}  // namespace kavrol::api
