// The turn of an area's room plan, kept per area in the device's local
// key-value storage (the page reads and writes it; the rule is here).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "kavrol/boundary/enum_names.hpp"

namespace kavrol {

enum class PlanTurn { Deg0, Deg90, Deg180, Deg270 };

template <>
struct EnumNames<PlanTurn> {
  static constexpr std::array<std::string_view, 4> names = {"0", "90", "180", "270"};
};

// Turns are stored under this prefix followed by the area id. The old key
// without an area id ("pos.planRotation") is never read.
inline constexpr std::string_view PLAN_TURN_KEY_PREFIX = "pos.planRotation.";

std::string planTurnKey(std::string_view zoneId);

// The stored value when it is one of the four turns, else "0" (also when
// nothing is stored or the storage is unavailable).
PlanTurn planTurnOf(const std::optional<std::string>& stored);

}  // namespace kavrol
