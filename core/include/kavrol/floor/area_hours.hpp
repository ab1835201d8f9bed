// Opening hours of a service area. The device clock is taken as restaurant
// time: the caller passes the local weekday and minute of the day.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/boundary/enum_names.hpp"
#include "kavrol/boundary/json.hpp"

namespace kavrol {

enum class Weekday { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

template <>
struct EnumNames<Weekday> {
  static constexpr std::array<std::string_view, 7> names = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
};

inline constexpr int MINUTES_PER_DAY = 24 * 60;

// One opening range of a day, as written ("HH:MM"); an end not after the
// start ("18:00"–"00:00") runs past midnight.
struct HoursRange {
  std::string start;
  std::string end;
  int startMin = 0;
  int endMin = 0;
};

struct AreaSchedule {
  std::array<std::vector<HoursRange>, 7> days;  // indexed by Weekday
};

// Open, or closed with the time it opens again today, when there is one.
struct AreaHours {
  bool open = true;
  std::optional<std::string> opensAt;
  bool operator==(const AreaHours&) const = default;
};

// "HH:MM" (00:00 to 24:00) as minutes since midnight; anything else is none.
std::optional<int> minutesOfHhMm(std::string_view text);

// An area's schedule as stored: weekday keys ("sun" … "sat") with lists of
// [start, end] pairs of "HH:MM" texts. The row may hold anything, so what does
// not fit (another key, a range that is not two such texts) is left out. A
// value that is not an object is no schedule at all: the area is always open.
std::optional<AreaSchedule> scheduleFrom(const Json& raw);

// No schedule → open. Otherwise open inside one of today's ranges, or inside
// the part after midnight of one of yesterday's ranges that runs past
// midnight; closed with `opensAt` = the earliest of today's starts after
// `minute`. `minute` is 0 … MINUTES_PER_DAY − 1.
AreaHours areaHours(const std::optional<AreaSchedule>& schedule, Weekday day, int minute);

}  // namespace kavrol
