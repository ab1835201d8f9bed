// One reading of the event context's clock for a whole action, so that the
// times written into the state and every event of the action carry the same
// instant (the replay reads the state's times back from `occurred_at`).
#pragma once

#include <cstdint>

#include "kavrol/events/event.hpp"
#include "kavrol/money/money.hpp"

namespace kavrol {

struct ActionClock {
  std::int64_t now = 0;
  EventContext context;  // the caller's, with its clock fixed at `now`
};

inline ActionClock readClock(const EventContext& context) {
  if (!context.now) throw RuleError(event_text::NO_TIME_SOURCE);
  ActionClock clock{context.now(), context};
  clock.context.now = [t = clock.now] { return t; };
  return clock;
}

}  // namespace kavrol
