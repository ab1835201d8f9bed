// The term glossary: one word for one concept on every screen and on paper, in
// Uzbek, Russian and English, with plural forms and {placeholders}.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavrol/text/locale.hpp"

namespace kavrol {

enum class TermKind { Action, Label, Status, Message, Place, Domain };

std::string_view termKindName(TermKind kind);

// A plain text, or a plural text with the forms one, few, many (each optional:
// empty when absent) and other.
struct TermText {
  std::string_view one, few, many, other;
  bool plural = false;

  constexpr TermText(const char* plain) : other(plain) {}  // NOLINT: texts are written as literals
  constexpr TermText(std::string_view one_, std::string_view few_, std::string_view many_, std::string_view other_)
      : one(one_), few(few_), many(many_), other(other_), plural(true) {}

  // The form for a plural category, falling back to "other".
  std::string_view form(PluralCategory category) const;
};

struct Term {
  std::string_view key;
  TermKind kind;
  TermText uz, ru, en;
  std::string_view note = {};  // for translators

  const TermText& text(Locale locale) const;
};

// Every term, in the order of the table.
std::span<const Term> glossary();
const Term* findTerm(std::string_view key);

// A parameter of a text: what replaces its placeholder, and the number that
// chooses the plural form (when it is one).
struct TermParam {
  std::string text;
  std::optional<double> number;

  static TermParam of(std::string text) { return {std::move(text), std::nullopt}; }
  static TermParam of(std::int64_t n) { return {std::to_string(n), static_cast<double>(n)}; }
};
using TermParams = std::vector<std::pair<std::string, TermParam>>;

// The term's text in the language with its placeholders filled. A plural text
// needs the number n; every placeholder needs its parameter. Unknown keys and
// missing parameters fail: a screen never shows a raw key or "{time}".
std::string t(std::string_view key, Locale locale, const TermParams& params = {});

// The term's text when the value is the key of a plain term, else the value
// itself (so that a stored reason key never reaches the screen or the paper).
std::string termOrRaw(std::string_view value, Locale locale);

// The placeholder names of a text, in order of appearance (repeats kept).
std::vector<std::string> placeholders(std::string_view text);

}  // namespace kavrol
