/*
 * Builds a zone's plan-turn storage key, and reads a stored turn back.
 */
#include "kavrol/floor/plan_turn.hpp"

namespace kavrol {

std::string planTurnKey(std::string_view zoneId) {
  std::string key(PLAN_TURN_KEY_PREFIX);
  key += zoneId;
  return key;
}

PlanTurn planTurnOf(const std::optional<std::string>& stored) {
  // Missing stored text, or text enumFrom cannot parse, both yield Deg0.
  return stored ? enumFrom<PlanTurn>(*stored).value_or(PlanTurn::Deg0) : PlanTurn::Deg0;
}

}  // namespace kavrol
