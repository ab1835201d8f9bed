/*
 * Renders money, counts, percents, quantities, durations, timers, dates and phone numbers as
 * locale text, and parses decimal quantities and YYYY-MM-DD dates. Numbers arrive as integers of
 * their smallest unit: tiyin, hundredths of a percent, tenths or thousandths. The money, count,
 * percent and quantity formatters work on the unsigned magnitude and prefix the sign separately,
 * so even the most negative int64 needs no negation. Separators, month and weekday names, units
 * and currency come from localeMeta. Dates convert through a count of days since 1970-01-01.
 */
#include "kavrol/text/format.hpp"

#include <cctype>

#include "kavrol/text/glossary.hpp"

namespace kavrol {

namespace {

using U64 = std::uint64_t;

// Subtracting in unsigned arithmetic gives INT64_MIN its magnitude 9223372036854775808, which
// negating the signed value could not.
U64 magnitude(std::int64_t v) { return v < 0 ? U64(0) - static_cast<U64>(v) : static_cast<U64>(v); }

// A group separator goes before each block of three digits counted from the right, so 1234567
// becomes "1", "234" and "567" joined by group.
std::string grouped(U64 n, std::string_view group) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.append(group);
    out.push_back(digits[i]);
  }
  return out;
}

// Writes only the last two decimal digits, zero-padded: 7 → "07", 123 → "23".
std::string twoDigits(U64 n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); }

// Two-digit hundredths with one trailing zero dropped: 50 → "5", 5 → "05".
std::string hundredths(U64 n) { return n % 10 == 0 ? std::to_string(n / 10) : twoDigits(n); }

// Negative values get the MINUS constant; zero and positive values get nothing.
std::string sign(std::int64_t v) { return v < 0 ? std::string(MINUS) : std::string(); }

// n ÷ d rounded half up, for non-negative n.
U64 roundDiv(U64 n, U64 d) { return n / d + (n % d * 2 >= d ? 1 : 0); }

// Checks the magnitude, so SAFE_INTEGER_MAX bounds both the negative and the positive end.
void requireSafe(std::string_view fn, std::int64_t n) {
  if (magnitude(n) > U64(SAFE_INTEGER_MAX)) {
    throw RuleError(std::string(fn) + ": xavfsiz butun son kerak, keldi " + std::to_string(n));
  }
}

// Durations and timers accept only zero up to SAFE_INTEGER_MAX.
void requireCount(std::string_view fn, std::int64_t n) {
  if (n < 0 || n > SAFE_INTEGER_MAX) {
    throw RuleError(std::string(fn) + ": 0 yoki undan katta butun son kerak, keldi " + std::to_string(n));
  }
}

const LocaleMeta& meta(Locale locale) { return localeMeta(locale); }

// A number with `places` decimals given as an integer count of its smallest
// unit, trailing zeros of the fraction dropped.
std::string scaled(std::int64_t value, U64 unit, std::size_t places, Locale locale) {
  const U64 m = magnitude(value);
  std::string out = sign(value) + grouped(m / unit, meta(locale).group);
  std::string fraction = std::to_string(m % unit);
  // Left-pads the remainder to `places` digits, which relies on unit being 10 to the power of
  // places. Example: 1050 thousandths leaves 50, which is padded to "050" and trimmed to "05",
  // giving "1", decimal, "05".
  fraction.insert(0, places - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out.append(meta(locale).decimal).append(fraction);
  return out;
}

}  // namespace

namespace format_text {
std::string notTiyin(std::string_view fn, std::string_view value) {
  return std::string(fn) + ": tiyin butun son boʻlishi shart, keldi " + std::string(value);
}
}  // namespace format_text

// Unlike scaled, a non-zero fraction keeps both digits: 12340 tiyin → "123", decimal, "40", while
// 12300 gives "123".
std::string formatAmount(Tiyin tiyin, Locale locale) {
  const U64 m = magnitude(tiyin);
  std::string out = sign(tiyin) + grouped(m / 100, meta(locale).group);
  if (m % 100 != 0) out.append(meta(locale).decimal).append(twoDigits(m % 100));
  return out;
}

std::string formatMoney(Tiyin tiyin, Locale locale) {
  // The amount, a no-break space, then the locale's currency.
  return formatAmount(tiyin, locale) + std::string(NBSP) + std::string(meta(locale).currency);
}

std::string formatMoneyCompact(Tiyin tiyin, Locale locale) {
  // Below a million som the full amount is shown. Above that, h is the value in hundredths of a
  // million or billion, rounded half up. Example: 1,234,567,800 tiyin is 12,345,678 som, so h =
  // 1235 and the text reads "12", decimal, "35" and the million word.
  constexpr U64 MILLION = 100'000'000;      // tiyin in a million som
  constexpr U64 BILLION = 100'000'000'000;  // tiyin in a billion som
  const U64 m = magnitude(tiyin);
  if (m < MILLION) return formatMoney(tiyin, locale);
  bool billions = m >= BILLION;
  U64 h = roundDiv(m, (billions ? BILLION : MILLION) / 100);
  if (!billions && h >= 100'000) {  // 999,995 million and more reads as a billion
    billions = true;
    // Recomputed from m rather than from h, so the value is rounded only once.
    h = roundDiv(m, BILLION / 100);
  }
  const LocaleMeta& lm = meta(locale);
  std::string out = sign(tiyin) + grouped(h / 100, lm.group);
  if (h % 100 != 0) out.append(lm.decimal).append(hundredths(h % 100));
  // English puts no space between the number and the unit word.
  if (locale != Locale::En) out.append(NBSP);
  out.append(billions ? lm.billion : lm.million);
  return out + std::string(NBSP) + std::string(lm.currency);
}

std::string formatMoneyTiny(Tiyin tiyin, Locale locale) {
  // Tiyin are truncated to whole som first. Under 1,000 som the plain number is written. Under a
  // million the value is rounded to thousands with "k", unless rounding reaches 1000k: 999,600 som
  // gives k = 1000, falls through and becomes "1m".
  const U64 som = magnitude(tiyin) / 100;
  if (som < 1'000) return sign(tiyin) + std::to_string(som);
  if (som < 1'000'000) {
    const U64 k = roundDiv(som, 1'000);
    if (k < 1'000) return sign(tiyin) + std::to_string(k) + "k";
  }
  // Millions in tenths, rounded half up: 2,350,000 som → 23.5 → 24 tenths → "2", decimal, "4" and
  // "m".
  const U64 tenths = roundDiv(som, 100'000);
  std::string out = sign(tiyin) + std::to_string(tenths / 10);
  if (tenths % 10 != 0) out.append(meta(locale).decimal).append(std::to_string(tenths % 10));
  return out + "m";
}

std::string formatCount(std::int64_t n, Locale locale) {
  requireSafe("formatCount", n);
  return sign(n) + grouped(magnitude(n), meta(locale).group);
}

std::string formatPercent(std::int64_t bp, Locale locale) {
  // The whole part is not grouped. Examples: 1250 → "12", decimal, "5", "%"; 1205 → "12", decimal,
  // "05".
  requireSafe("formatPercent", bp);
  const U64 m = magnitude(bp);
  std::string out = sign(bp) + std::to_string(m / 100);
  if (m % 100 != 0) out.append(meta(locale).decimal).append(hundredths(m % 100));
  return out + "%";
}

std::string formatTenths(std::int64_t tenths, Locale locale) {
  requireSafe("formatTenths", tenths);
  return scaled(tenths, 10, 1, locale);
}

std::string formatQuantity(std::int64_t thousandths, Locale locale) {
  requireSafe("formatQuantity", thousandths);
  return scaled(thousandths, 1'000, 3, locale);
}

std::string formatDuration(std::int64_t minutes, Locale locale) {
  requireCount("formatDuration", minutes);
  const LocaleMeta& lm = meta(locale);
  const auto part = [&](std::int64_t n, std::string_view unit) {
    return std::to_string(n) + std::string(NBSP) + std::string(unit);
  };
  // 135 minutes → 2 hours and 15 minutes as two parts joined by a plain space. Whole hours, or
  // anything under an hour, show one part; 0 gives "0" minutes.
  const std::int64_t h = minutes / 60, m = minutes % 60;
  if (h == 0) return part(m, lm.minute);
  if (m == 0) return part(h, lm.hour);
  return part(h, lm.hour) + " " + part(m, lm.minute);
}

std::string hours(std::int64_t minutes, Locale locale) {
  requireCount("hours", minutes);
  // Adding 3 before dividing by 6 rounds to the nearest tenth of an hour, half up: 9 minutes → 2
  // tenths, 8 minutes → 1. The glossary term receives both the formatted text and the numeric
  // value.
  const std::int64_t tenths = (minutes + 3) / 6;
  return t("hours", locale, {{"n", TermParam{formatTenths(tenths, locale), static_cast<double>(tenths) / 10}}});
}

std::string formatTimer(std::int64_t seconds) {
  requireCount("formatTimer", seconds);
  const U64 s = static_cast<U64>(seconds);
  // Under an hour, minutes and seconds are both padded. From an hour on, the hours are unpadded
  // and unbounded: 3725 → "1:02:05".
  if (s < 3'600) return twoDigits(s / 60) + ":" + twoDigits(s % 60);
  return std::to_string(s / 3'600) + ":" + twoDigits(s / 60 % 60) + ":" + twoDigits(s % 60);
}

std::string formatOverdue(std::int64_t seconds) {
  requireCount("formatOverdue", seconds);
  const U64 s = static_cast<U64>(seconds);
  // Same layout with a leading "+", but minutes under an hour are unpadded: 65 → "+1:05".
  if (s < 3'600) return "+" + std::to_string(s / 60) + ":" + twoDigits(s % 60);
  return "+" + std::to_string(s / 3'600) + ":" + twoDigits(s / 60 % 60) + ":" + twoDigits(s % 60);
}

// Quantities ------------------------------------------------------------------

namespace {

// An exact decimal number: [sign] digits [. digits] [e [sign] digits], with
// surrounding white space. Answers thousandths rounded half away from zero,
// or none when the text is not such a number or is out of the safe range.
std::optional<std::int64_t> decimalThousandths(std::string_view s) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Leading zeros are skipped but still counted into pointShift after the point, so "0.05" keeps
  // digits "5" with pointShift 2; trailing zeros stay in digits.
  std::string digits;  // significant digits
  int pointShift = 0;  // digits after the point
  bool any = false, point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (digits.empty() && c == '0') {
        if (point) ++pointShift;
        continue;
      }
      digits.push_back(c);
      if (point) ++pointShift;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // Parsing stops at the first other character, and the i != s.size() check below then rejects
      // the text.
      break;
    }
  }
  // At least one digit is required, so "." or "-" alone gives none.
  if (!any) return std::nullopt;
  int exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    if (i >= s.size()) return std::nullopt;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      // The exponent stops growing past 1,000 so the int cannot overflow; that far out the value
      // has already overflowed or rounds to zero.
      if (exponent < 1'000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;
  // All-zero input such as "-0.000" gives 0.
  if (digits.empty()) return 0;
  // value = digits × 10^(exponent − pointShift); thousandths = value × 1000.
  const int scale = exponent - pointShift + 3;
  if (scale >= 0) {
    // Example: "1.5" has digits "15", pointShift 1 and scale 2, giving "1500". More than 16 digits
    // is refused before stoll is called.
    if (digits.size() + scale > 16) return std::nullopt;
    digits.append(static_cast<std::size_t>(scale), '0');
    const std::int64_t v = std::stoll(digits);
    if (v > SAFE_INTEGER_MAX) return std::nullopt;
    return negative ? -v : v;
  }
  // Rounding looks at the first dropped digit: "0.0015" has digits "15", pointShift 4 and scale
  // −1, so "1" is kept and the dropped "5" rounds it to 2.
  const std::size_t drop = static_cast<std::size_t>(-scale);
  if (drop > digits.size()) return 0;  // far below half a thousandth
  const std::string kept = digits.substr(0, digits.size() - drop);
  if (kept.size() > 16) return std::nullopt;
  std::int64_t v = kept.empty() ? 0 : std::stoll(kept);
  // Rounding the magnitude before the sign is applied makes this half away from zero.
  if (digits[digits.size() - drop] >= '5') ++v;  // half away from zero
  if (v > SAFE_INTEGER_MAX) return std::nullopt;
  return negative ? -v : v;
}

}  // namespace

std::optional<std::int64_t> quantityFromNumeric(std::optional<std::string_view> text) {
  // No text gives none.
  if (!text) return std::nullopt;
  return decimalThousandths(*text);
}

std::string quantityToNumeric(std::int64_t thousandths) {
  // Always writes "." and "-" with no grouping, unlike formatQuantity: −1500 → "-1.5".
  const U64 m = magnitude(thousandths);
  std::string out = (thousandths < 0 ? "-" : "") + std::to_string(m / 1'000);
  std::string fraction = std::to_string(m % 1'000);
  fraction.insert(0, 3 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out.append(".").append(fraction);
  return out;
}

std::int64_t parseQuantity(std::string_view text) {
  // Keeps only digits, dots and minus signs, so spaces and other characters vanish. The first
  // comma becomes a decimal point; later commas are kept and make the text unreadable. Example: "1
  // 234,5" → "1234.5" → 1234500. Unreadable text gives 0, not none.
  std::string kept;
  bool comma = false;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
      kept.push_back(c);
    } else if (c == ',') {
      kept.push_back(comma ? ',' : '.');
      comma = true;
    }
  }
  return decimalThousandths(kept).value_or(0);
}

// Dates -----------------------------------------------------------------------

namespace {

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1–12; February gets 29 days in leap years.
  return m == 2 && leapYear(y) ? 29 : DAYS[m - 1];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(CivilDate d) {
  // The year is counted from March so the leap day falls last. The 719,468 offset makes 1970-01-01
  // give 0 (era 4, yoe 369, doy 306).
  const std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (d.month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146'097 + doe - 719'468;
}

CivilDate civilFromDays(std::int64_t z) {
  // Inverse of daysFromCivil, using the same March-based year.
  z += 719'468;
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

// d.month must be 1–12 to index the month names.
std::string monthName(CivilDate d, Locale locale) { return std::string(meta(locale).months[d.month - 1]); }

// The day and month as written inside a date: "20-sentabr", "20 сентября",
// "September 20".
std::string dayMonth(CivilDate d, Locale locale) {
  const std::string day = std::to_string(d.day);
  switch (locale) {
    case Locale::Uz: return day + "-" + monthName(d, locale);
    case Locale::Ru: return day + " " + monthName(d, locale);
    // English falls through to the line after the switch.
    case Locale::En: break;
  }
  return monthName(d, locale) + " " + day;
}

// The day, month and year at one end of a range across years.
std::string dayMonthYear(CivilDate d, Locale locale) {
  const std::string year = std::to_string(d.year);
  switch (locale) {
    case Locale::Uz: return dayMonth(d, locale) + " " + year + "-yil";
    case Locale::Ru: return dayMonth(d, locale) + std::string(NBSP) + year;
    case Locale::En: break;
  }
  return dayMonth(d, locale) + ", " + year;
}

}  // namespace

std::optional<CivilDate> parseCivilDate(std::string_view s) {
  // Accepts exactly "YYYY-MM-DD" with digits in every other place. The day is checked against the
  // month's length, so "2024-02-29" reads but "2023-02-29" gives none.
  const auto number = [&](std::size_t from, std::size_t len) -> std::optional<int> {
    int v = 0;
    for (std::size_t i = from; i < from + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > daysInMonth(*y, *m)) return std::nullopt;
  return CivilDate{*y, *m, *d};
}

CivilDate civilDateOfMillis(std::int64_t epochMillis) {
  constexpr std::int64_t DAY = 86'400'000;
  // Floors instead of truncating, so −1 ms lands on day −1 (1969-12-31), not on 1970-01-01.
  const std::int64_t days = epochMillis / DAY - (epochMillis % DAY < 0 ? 1 : 0);
  return civilFromDays(days);
}

int weekdayOf(CivilDate date) {
  const std::int64_t days = daysFromCivil(date);  // 1970-01-01 was a Thursday (3)
  // With 1970-01-01 mapped to 3, Monday is 0. Adding 7 after the first % keeps negative day counts
  // inside 0–6.
  return static_cast<int>(((days + 3) % 7 + 7) % 7);
}

std::string formatDayLabel(CivilDate date, Locale locale) {
  return std::string(meta(locale).weekdaysShort[weekdayOf(date)]) + std::string(NBSP) + std::to_string(date.day);
}

std::string formatDateShort(CivilDate date, Locale locale) {
  if (locale == Locale::En) return dayMonth(date, locale) + ", " + std::to_string(date.year);
  return dayMonth(date, locale) + " " + std::to_string(date.year);
}

std::string formatDateLong(CivilDate date, Locale locale) {
  const std::string weekday(meta(locale).weekdays[weekdayOf(date)]);
  if (locale == Locale::En) return weekday + ", " + dayMonth(date, locale);
  return dayMonth(date, locale) + ", " + weekday;
}

std::string formatDateRange(CivilDate from, CivilDate to, Locale locale) {
  // Different years show the year at both ends. Different months repeat both month names. The same
  // month names it once, before the first day in English and after the last day otherwise.
  const std::string sep(RANGE_SEPARATOR);
  if (from.year != to.year) return dayMonthYear(from, locale) + sep + dayMonthYear(to, locale);
  if (from.month != to.month) return dayMonth(from, locale) + sep + dayMonth(to, locale);
  const std::string a = std::to_string(from.day);
  if (locale == Locale::En) return monthName(from, locale) + " " + a + sep + std::to_string(to.day);
  return a + sep + dayMonth(to, locale);
}

// Phone numbers ---------------------------------------------------------------

std::string phoneDigits(std::string_view text) {
  // Drops non-digits. A leading 998 is removed only when more than nine digits are present, then
  // at most the first nine are kept: "+998 90 123 45 67" → "901234567".
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  if (digits.size() > 9 && digits.starts_with("998")) digits.erase(0, 3);
  if (digits.size() > 9) digits.resize(9);
  return digits;
}

std::string formatPhoneLocal(std::string_view text) {
  // Separators go before indices 2, 5 and 7 only when those digits exist, so a partial number
  // formats as far as it goes: "90123" → "90 123".
  const std::string d = phoneDigits(text);
  // Groups 2, 3, 2, 2: "90 123-45-67".
  static constexpr std::size_t STARTS[] = {2, 5, 7};
  static constexpr char SEPARATORS[] = {' ', '-', '-'};
  std::string out;
  for (std::size_t i = 0; i < d.size(); ++i) {
    for (std::size_t g = 0; g < 3; ++g) {
      if (i == STARTS[g]) out.push_back(SEPARATORS[g]);
    }
    out.push_back(d[i]);
  }
  return out;
}

}  // namespace kavrol
