/*
 * Picks an employee's latest punch by parsed clock-in time and reports them as in only when that
 * punch lacks a clock-out.
 */
#include "kavrol/sync/attendance.hpp"

#include "kavrol/sync/hub_time.hpp"

namespace kavrol {

std::string_view punchStateName(PunchState state) { return state == PunchState::In ? "in" : "out"; }

const PunchRow* latestPunch(std::span<const PunchRow> punches, std::string_view employeeId) {
  const PunchRow* latest = nullptr;
  std::optional<std::int64_t> latestAt;
  for (const PunchRow& punch : punches) {
    if (punch.employeeId != employeeId) continue;
    const auto at = parseHubTime(punch.clockInAt);
    // The first match wins even if its time is unreadable; later rows replace it only with a
    // readable, strictly later time, so ties keep the earlier row.
    if (!latest || (at && (!latestAt || *at > *latestAt))) {
      latest = &punch;
      latestAt = at;
    }
  }
  return latest;
}

PunchState punchState(const PunchRow* record) {
  return record && !record->clockOutAt ? PunchState::In : PunchState::Out;
}

}  // namespace kavrol
