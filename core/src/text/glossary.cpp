/*
 * Turns glossary keys into text for a locale: `t` finds the term, takes that locale's wording,
 * picks a plural form when the term has one, and fills each `{name}` placeholder from the given
 * parameters. `findTerm` builds a static key index on its first call and every lookup here goes
 * through it. `placeholders` lists the names a text asks for, using the same scanner that `fill`
 * uses, so both agree on what counts as a placeholder.
 */
#include "kavrol/text/glossary.hpp"

#include <unordered_map>

#include "kavrol/money/money.hpp"

namespace kavrol {

namespace {

// Only ASCII letters, digits and underscore can form a name, so "{a b}" or "{n-1}" is left as
// plain text.
bool placeholderChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Calls `visit(name, begin, end)` for every {name} in the text.
template <typename Visit>
void eachPlaceholder(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    std::size_t j = i + 1;
    while (j < text.size() && placeholderChar(text[j])) ++j;
    // A brace counts only with at least one name character and a closing brace, so "{}" and an
    // unclosed "{abc" stay literal. For "x{n}y" this visits ("n", 1, 4), and setting i to j lets
    // the loop's increment step past the closing brace.
    if (j > i + 1 && j < text.size() && text[j] == '}') {
      visit(text.substr(i + 1, j - i - 1), i, j + 1);
      i = j;
    }
  }
}

// Linear search in list order, so the first of two equal keys wins; nullptr when the name is
// absent.
const TermParam* findParam(const TermParams& params, std::string_view name) {
  for (const auto& [key, value] : params) {
    if (key == name) return &value;
  }
  return nullptr;
}

// `done` marks the end of the last replaced placeholder, and the text between placeholders is
// copied as it stands. For "{n} ta" with n = "3" the result is "3 ta". A placeholder with no
// parameter throws a RuleError naming the key and the placeholder.
std::string fill(std::string_view key, std::string_view text, const TermParams& params) {
  std::string out;
  std::size_t done = 0;
  eachPlaceholder(text, [&](std::string_view name, std::size_t begin, std::size_t end) {
    const TermParam* param = findParam(params, name);
    if (!param) {
      throw RuleError("t(" + std::string(key) + "): {" + std::string(name) + "} berilmagan");
    }
    out.append(text.substr(done, begin - done));
    out.append(param->text);
    done = end;
  });
  out.append(text.substr(done));
  return out;
}

}  // namespace

// Domain, and any value outside the listed enumerators, yields "domain".
std::string_view termKindName(TermKind kind) {
  switch (kind) {
    case TermKind::Action: return "action";
    case TermKind::Label: return "label";
    case TermKind::Status: return "status";
    case TermKind::Message: return "message";
    case TermKind::Place: return "place";
    case TermKind::Domain: break;
  }
  return "domain";
}

// Terms without plural forms always give `other`, and an empty chosen form also falls back to
// `other`.
std::string_view TermText::form(PluralCategory category) const {
  if (!plural) return other;
  std::string_view chosen;
  switch (category) {
    case PluralCategory::One: chosen = one; break;
    case PluralCategory::Few: chosen = few; break;
    case PluralCategory::Many: chosen = many; break;
    case PluralCategory::Other: break;
  }
  return chosen.empty() ? other : chosen;
}

// Uz, and any value not listed, returns the uz wording.
const TermText& Term::text(Locale locale) const {
  switch (locale) {
    case Locale::Ru: return ru;
    case Locale::En: return en;
    case Locale::Uz: break;
  }
  return uz;
}

const Term* findTerm(std::string_view key) {
  // Built once, on first use. Keys are views into the glossary's terms, so those terms must
  // outlive every lookup. `emplace` keeps the first term when two share a key.
  static const auto index = [] {
    std::unordered_map<std::string_view, const Term*> byKey;
    for (const Term& term : glossary()) byKey.emplace(term.key, &term);
    return byKey;
  }();
  const auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

std::string t(std::string_view key, Locale locale, const TermParams& params) {
  const Term* term = findTerm(key);
  if (!term) throw RuleError("t(" + std::string(key) + "): bunday atama yoʻq");
  const TermText& text = term->text(locale);
  if (!text.plural) return fill(key, text.other, params);
  // Plural wording needs a parameter "n" that carries a number. Its text is still what `fill`
  // substitutes for {n}.
  const TermParam* n = findParam(params, "n");
  if (!n || !n->number) {
    throw RuleError("t(" + std::string(key) + "): koʻplik shakli uchun son {n} kerak");
  }
  return fill(key, text.form(pluralCategory(*n->number, locale)), params);
}

// Falls back to the value itself when it is no key, or when the term is plural, since that needs
// an n. Otherwise it returns the `other` text without filling any placeholders.
std::string termOrRaw(std::string_view value, Locale locale) {
  const Term* term = findTerm(value);
  if (!term || term->text(locale).plural) return std::string(value);
  return std::string(term->text(locale).other);
}

// Names come out in text order, and repeats are kept.
std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> names;
  eachPlaceholder(text, [&](std::string_view name, std::size_t, std::size_t) { names.emplace_back(name); });
  return names;
}

}  // namespace kavrol
