/*
 * Parses a weekly opening schedule from JSON and answers whether an area is open at a given
 * weekday and minute of day. scheduleFrom keeps only keys that name a Weekday and ranges made of
 * two valid "HH:MM" strings, and drops the rest silently. areaHours first tests today's ranges,
 * then yesterday's ranges that run past midnight. When the area is closed, it reports the earliest
 * start still ahead today. Having no schedule gives the same default result as an open match.
 */
#include "kavrol/floor/area_hours.hpp"

namespace kavrol {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

std::optional<HoursRange> rangeFrom(const Json& pair) {
  if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return std::nullopt;
  HoursRange range{pair[0].get<std::string>(), pair[1].get<std::string>()};
  const auto start = minutesOfHhMm(range.start), end = minutesOfHhMm(range.end);
  if (!start || !end) return std::nullopt;
  range.startMin = *start;
  range.endMin = *end;
  return range;
}

}  // namespace

std::optional<int> minutesOfHhMm(std::string_view text) {
  // Exactly five characters with a colon in the middle, e.g. "09:30" becomes 570.
  if (text.size() != 5 || text[2] != ':' || !digit(text[0]) || !digit(text[1]) || !digit(text[3]) || !digit(text[4])) {
    return std::nullopt;
  }
  const int hours = (text[0] - '0') * 10 + (text[1] - '0');
  const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
  // "24:00" is allowed as the end of the day (1440), while "24:30" and "12:60" are rejected.
  if (minutes > 59 || hours > 24 || (hours == 24 && minutes != 0)) return std::nullopt;
  return hours * 60 + minutes;
}

std::optional<AreaSchedule> scheduleFrom(const Json& raw) {
  if (!raw.is_object()) return std::nullopt;
  AreaSchedule schedule;
  for (const auto& [key, ranges] : raw.items()) {
    const auto day = enumFrom<Weekday>(key);
    if (!day || !ranges.is_array()) continue;
    for (const auto& pair : ranges) {
      if (auto range = rangeFrom(pair)) schedule.days[static_cast<std::size_t>(*day)].push_back(std::move(*range));
    }
  }
  return schedule;
}

AreaHours areaHours(const std::optional<AreaSchedule>& schedule, Weekday day, int minute) {
  if (!schedule) return {};
  const auto& today = schedule->days[static_cast<std::size_t>(day)];
  // (day + 6) % 7 is the previous day and wraps from index 0 to 6.
  const auto& yesterday = schedule->days[(static_cast<std::size_t>(day) + 6) % 7];
  for (const HoursRange& r : today) {
    // A range whose end is not after its start runs past midnight. 22:00–02:00 (1320, 120) is open
    // today from minute 1320 onward, and its early-morning part is caught through yesterday's
    // list. Equal start and end count as wrapping.
    const bool open = r.endMin > r.startMin ? (r.startMin <= minute && minute < r.endMin) : minute >= r.startMin;
    if (open) return {};
  }
  for (const HoursRange& r : yesterday) {
    if (r.endMin <= r.startMin && minute < r.endMin) return {};
  }
  AreaHours closed{.open = false, .opensAt = std::nullopt};
  for (const HoursRange& r : today) {
    // Compares the zero-padded "HH:MM" texts, which order the same way as their minutes. Ranges on
    // later days are not considered, so opensAt can stay empty.
    if (r.startMin > minute && (!closed.opensAt || r.start < *closed.opensAt)) closed.opensAt = r.start;
  }
  return closed;
}

}  // namespace kavrol
