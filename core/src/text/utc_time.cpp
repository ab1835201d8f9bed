/*
 * Formats a non-negative millisecond count since 1970 as a UTC timestamp text
 * "YYYY-MM-DDTHH:MM:SS.mmmZ". The whole days go through `civilFromDays`, and the remainder gives
 * the time of day.
 */
#include "kavrol/text/utc_time.hpp"

#include <cstdio>

#include "kavrol/money/money.hpp"

namespace kavrol {

namespace {

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's
// civil_from_days, restricted to non-negative day counts).
CivilDate civilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719'468;
  const std::int64_t era = z / 146'097;
  const std::int64_t dayOfEra = z - era * 146'097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1'460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // March = 0
  const unsigned day = unsigned(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const unsigned month = unsigned(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::string formatUtcMs(std::int64_t ms) {
  // The lower bound keeps the day count non-negative, as `civilFromDays` requires.
  if (ms < 0 || ms >= UTC_TEXT_END_MS) throw RuleError(utc_time_text::OUT_OF_RANGE);
  constexpr std::int64_t DAY_MS = 86'400'000;
  // For example ms 90,061,001 is day 1, which gives 1970-01-02. The remainder 3,661,001 gives
  // 01:01:01.001.
  const CivilDate date = civilFromDays(ms / DAY_MS);
  const std::int64_t inDay = ms % DAY_MS;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year), date.month, date.day,
                int(inDay / 3'600'000), int(inDay / 60'000 % 60), int(inDay / 1'000 % 60), int(inDay % 1'000));
  return text;
}

}  // namespace kavrol
