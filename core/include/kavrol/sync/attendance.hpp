// An employee's attendance state from the hub's time-punch records.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavrol {

// The part of a hub attendance record the rules read.
struct PunchRow {
  std::string employeeId;
  std::string clockInAt;                  // ISO time
  std::optional<std::string> clockOutAt;  // none while clocked in
};

enum class PunchState { In, Out };
std::string_view punchStateName(PunchState state);  // "in" | "out"

// Among the records of that employee only (a manager's session may get
// everyone's), the one with the greatest clock_in_at as a time; array order is
// never trusted, and on equal times the first one met stays. A record whose
// time does not parse never wins over one whose time does. Null when there is none.
const PunchRow* latestPunch(std::span<const PunchRow> punches, std::string_view employeeId);

// "in" when a record exists and has no clock-out, otherwise "out".
PunchState punchState(const PunchRow* record);

}  // namespace kavrol
