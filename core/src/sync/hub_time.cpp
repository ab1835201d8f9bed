/*
 * Parses hub timestamps into milliseconds since the Unix epoch in UTC: a YYYY-MM-DD date,
 * optionally followed by a T or space, HH:MM, optional seconds with a fraction, and then a
 * required zone. A bare date reads as midnight UTC. Every field is range-checked, days against the
 * month's length including leap years, and any malformed or trailing text yields no value.
 */
#include "kavrol/sync/hub_time.hpp"

namespace kavrol {

namespace {

// Reads exactly `count` digits at `pos`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t count) {
  // Fails when fewer than count characters remain; pos moves only on success.
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return value;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1 to 12; the caller checks it first.
  return month == 2 && isLeap(year) ? 29 : DAYS[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(int year, int month, int day) {
  // Shifting the year so it starts in March puts the leap day last. Tracing the epoch date (1970,
  // 1, 1): y 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 × 146097 + 135080 −
  // 719468 = 0.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146'097 + dayOfEra - 719'468;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// "Z", "±HH", "±HHMM" or "±HH:MM" to the end of the text: minutes east of UTC.
std::optional<int> zoneMinutes(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  // "Z" must be the last character.
  if (text[pos] == 'Z') return pos + 1 == text.size() ? std::optional(0) : std::nullopt;
  const int sign = text[pos] == '+' ? 1 : text[pos] == '-' ? -1 : 0;
  if (sign == 0) return std::nullopt;
  ++pos;
  const auto hours = digits(text, pos, 2);
  if (!hours || *hours > 23) return std::nullopt;
  int minutes = 0;
  if (pos < text.size()) {
    // The colon is optional, so "+0530" and "+05:30" both parse; once anything follows the hours,
    // two minute digits must follow and end the text.
    expect(text, pos, ':');
    const auto m = digits(text, pos, 2);
    if (!m || *m > 59 || pos != text.size()) return std::nullopt;
    minutes = *m;
  }
  // Example: "-05:30" gives −330.
  return sign * (*hours * 60 + minutes);
}

}  // namespace

std::optional<std::int64_t> parseHubTime(std::string_view text) {
  std::size_t pos = 0;
  const auto year = digits(text, pos, 4);
  if (!year || !expect(text, pos, '-')) return std::nullopt;
  const auto month = digits(text, pos, 2);
  if (!month || *month < 1 || *month > 12 || !expect(text, pos, '-')) return std::nullopt;
  const auto day = digits(text, pos, 2);
  if (!day || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
  const std::int64_t dayMs = daysFromCivil(*year, *month, *day) * 86'400'000;
  // A date alone is midnight UTC.
  if (pos == text.size()) return dayMs;

  if (!expect(text, pos, 'T') && !expect(text, pos, ' ')) return std::nullopt;
  const auto hour = digits(text, pos, 2);
  if (!hour || *hour > 23 || !expect(text, pos, ':')) return std::nullopt;
  const auto minute = digits(text, pos, 2);
  if (!minute || *minute > 59) return std::nullopt;
  int second = 0;
  int millis = 0;
  if (expect(text, pos, ':')) {
    const auto s = digits(text, pos, 2);
    if (!s || *s > 59) return std::nullopt;
    second = *s;
    if (expect(text, pos, '.')) {
      std::size_t count = 0;
      // Only the first three fraction digits count and fewer are padded: ".5" gives 500 and
      // ".1234" gives 123.
      for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++count) {
        if (count < 3) millis = millis * 10 + (text[pos] - '0');
      }
      if (count == 0) return std::nullopt;
      for (; count < 3; ++count) millis *= 10;
    }
  }
  // A time without a zone is rejected.
  const auto zone = zoneMinutes(text, pos);
  if (!zone) return std::nullopt;
  // Subtracting the zone converts to UTC: 10:00 at +02:00 becomes 08:00.
  return dayMs + ((*hour * 60 + *minute - *zone) * 60 + second) * std::int64_t{1000} + millis;
}

}  // namespace kavrol
