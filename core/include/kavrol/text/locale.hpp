// The three languages of the terminal and their data: names, separators,
// currency and unit words, weekdays and months, plural forms.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavrol {

enum class Locale { Uz, Ru, En };

inline constexpr std::array<Locale, 3> LOCALES = {Locale::Uz, Locale::Ru, Locale::En};
inline constexpr Locale DEFAULT_LOCALE = Locale::Uz;

// Special characters of the texts.
inline constexpr std::string_view NBSP = "\u00A0";
inline constexpr std::string_view MINUS = "\u2212";
// Between the ends of a range: thin space, en dash, thin space.
inline constexpr std::string_view RANGE_SEPARATOR = "\u2009\u2013\u2009";

struct LocaleMeta {
  std::string_view code;
  std::string_view name;  // in its own language
  std::string_view htmlLang;
  std::string_view group;    // thousands separator
  std::string_view decimal;  // decimal separator
  std::string_view currency;
  std::string_view million;
  std::string_view billion;
  std::string_view minute;
  std::string_view hour;
  std::array<std::string_view, 7> weekdays;  // Monday first
  std::array<std::string_view, 7> weekdaysShort;
  std::array<std::string_view, 12> months;  // as used inside a date
};

const LocaleMeta& localeMeta(Locale locale);
std::string_view localeCode(Locale locale);

// The language of an exact code ("uz", "ru", "en"), none otherwise.
std::optional<Locale> localeFromCode(std::string_view code);
bool isLocale(std::string_view code);

// The first candidate (employee's, device's, restaurant's) whose language part
// ("ru-RU" → ru) is known and allowed; else uz when allowed; else the first
// allowed language. Absent candidates are skipped.
Locale resolveLocale(std::span<const std::optional<std::string>> candidates, std::span<const Locale> allowed = LOCALES);

enum class PluralCategory { One, Few, Many, Other };

std::string_view pluralName(PluralCategory category);
PluralCategory pluralCategory(double n, Locale locale);

// A name kept in several languages, in the order it arrived.
using LocalNames = std::vector<std::pair<std::string, std::string>>;

// The name in the language, else the Uzbek one, else the first one as
// written, else "". Empty names count as missing.
std::string localName(const LocalNames& names, Locale locale);

}  // namespace kavrol
