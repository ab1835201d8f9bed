// An event context for tests of actions that build events: a fixed time, and
// fresh random bytes on every draw (the events of one action must not share an
// id, or the replay would take them for one event).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "kavrol/events/event.hpp"

namespace kavrol::test {

inline EventContext contextAt(std::int64_t now) {
  EventContext context;
  context.now = [now] { return now; };
  context.random = [next = std::make_shared<std::uint8_t>(0)](std::span<std::uint8_t> out) {
    for (auto& b : out) b = (*next)++;
  };
  return context;
}

}  // namespace kavrol::test
