/*
 * Holds per-language display data (number separators, currency and unit words, weekday and month
 * names) and the rules that pick a language. `localeMeta` reads the table by the enum's integer
 * value, and code lookups walk `LOCALES` through it. `resolveLocale` turns candidate tags into an
 * allowed locale, `pluralCategory` sorts a number into a plural class for each language, and
 * `localName` chooses a name from a list of names by language.
 */
#include "kavrol/text/locale.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kavrol {

namespace {

// Row i serves the Locale whose integer value is i; the rows are uz, ru and en in that order.
const LocaleMeta META[] = {
    {
        .code = "uz",
        .name = "Oʻzbekcha",
        .htmlLang = "uz-Latn",
        .group = NBSP,
        .decimal = ",",
        .currency = "soʻm",
        .million = "mln",
        .billion = "mlrd",
        .minute = "daq",
        .hour = "s",
        .weekdays = {"dushanba", "seshanba", "chorshanba", "payshanba", "juma", "shanba", "yakshanba"},
        .weekdaysShort = {"Du", "Se", "Ch", "Pa", "Ju", "Sh", "Ya"},
        .months = {"yanvar", "fevral", "mart", "aprel", "may", "iyun", "iyul", "avgust", "sentabr", "oktabr", "noyabr",
                   "dekabr"},
    },
    {
        .code = "ru",
        .name = "Русский",
        .htmlLang = "ru",
        .group = NBSP,
        .decimal = ",",
        .currency = "сум",
        .million = "млн",
        .billion = "млрд",
        .minute = "мин",
        .hour = "ч",
        .weekdays = {"понедельник", "вторник", "среда", "четверг", "пятница", "суббота", "воскресенье"},
        .weekdaysShort = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"},
        .months = {"января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября", "октября",
                   "ноября", "декабря"},
    },
    {
        .code = "en",
        .name = "English",
        .htmlLang = "en",
        .group = ",",
        .decimal = ".",
        .currency = "UZS",
        .million = "M",
        .billion = "B",
        .minute = "min",
        .hour = "h",
        .weekdays = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
        .weekdaysShort = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
        .months = {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
                   "November", "December"},
    },
};

// The language part of a candidate: before the first "-" or "_", trimmed and
// lower-cased.
std::string languagePart(std::string_view candidate) {
  // Cutting happens before trimming: " RU-ru" becomes " RU", then "RU", then "ru". With no
  // separator, `npos` keeps the whole text.
  candidate = candidate.substr(0, candidate.find_first_of("-_"));
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!candidate.empty() && blank(candidate.front())) candidate.remove_prefix(1);
  while (!candidate.empty() && blank(candidate.back())) candidate.remove_suffix(1);
  std::string out(candidate);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// No range check: the enum's value indexes META directly.
const LocaleMeta& localeMeta(Locale locale) { return META[static_cast<int>(locale)]; }

std::string_view localeCode(Locale locale) { return localeMeta(locale).code; }

// Exact, case-sensitive match, so "RU" gives nullopt; `resolveLocale` lower-cases before calling
// this.
std::optional<Locale> localeFromCode(std::string_view code) {
  for (Locale l : LOCALES) {
    if (localeCode(l) == code) return l;
  }
  return std::nullopt;
}

bool isLocale(std::string_view code) { return localeFromCode(code).has_value(); }

// The first candidate whose language part maps to an allowed locale wins, and null candidates are
// skipped. With candidates ["fr", "ru-RU"] and allowed [en, ru] the result is ru. With no match,
// DEFAULT_LOCALE is used if it is allowed or the list is empty; otherwise the first allowed locale
// is used.
Locale resolveLocale(std::span<const std::optional<std::string>> candidates, std::span<const Locale> allowed) {
  const auto isAllowed = [&](Locale l) { return std::find(allowed.begin(), allowed.end(), l) != allowed.end(); };
  for (const auto& candidate : candidates) {
    if (!candidate) continue;
    const auto locale = localeFromCode(languagePart(*candidate));
    if (locale && isAllowed(*locale)) return *locale;
  }
  if (isAllowed(DEFAULT_LOCALE) || allowed.empty()) return DEFAULT_LOCALE;
  return allowed.front();
}

std::string_view pluralName(PluralCategory category) {
  switch (category) {
    case PluralCategory::One: return "one";
    case PluralCategory::Few: return "few";
    case PluralCategory::Many: return "many";
    case PluralCategory::Other: break;
  }
  return "other";
}

PluralCategory pluralCategory(double n, Locale locale) {
  switch (locale) {
    // Only exactly 1 or -1 is One; 1.5 or 0 is Other.
    case Locale::En: return (n == 1 || n == -1) ? PluralCategory::One : PluralCategory::Other;
    case Locale::Ru: {
      const double a = std::fabs(n);
      // Fractions, infinities and NaN fall to Other before any modulo is taken.
      if (!std::isfinite(a) || std::trunc(a) != a) return PluralCategory::Other;
      const double last = std::fmod(a, 10), lastTwo = std::fmod(a, 100);
      // For example 21 is One, 11 is Many, 22 is Few, 12 is Many, and 0 and 5 are Many.
      if (last == 1 && lastTwo != 11) return PluralCategory::One;
      if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return PluralCategory::Few;
      return PluralCategory::Many;
    }
    case Locale::Uz: break;  // a noun after a number stays singular
  }
  return PluralCategory::Other;
}

// Order of choice: the requested locale's name, then "uz", then the first non-empty name in list
// order, else "". Empty names never count as found.
std::string localName(const LocalNames& names, Locale locale) {
  const auto find = [&](std::string_view code) -> const std::string* {
    for (const auto& [lang, name] : names) {
      if (lang == code && !name.empty()) return &name;
    }
    return nullptr;
  };
  if (const auto* own = find(localeCode(locale))) return *own;
  if (const auto* uz = find("uz")) return *uz;
  for (const auto& entry : names) {
    if (!entry.second.empty()) return entry.second;
  }
  return "";
}

}  // namespace kavrol
