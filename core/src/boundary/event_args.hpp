// Boundary readers of the identifier and event functions, among them what the
// core cannot make itself: times and random bytes, handed in by the page or
// the command-line tool.
#pragma once

#include <cstdint>

#include "kavrol/boundary/api.hpp"
#include "kavrol/events/event.hpp"
#include "kavrol/events/ids.hpp"

namespace kavrol::api {

std::string textArg(const Json& args, std::size_t index);

// A time in ms since 1970; a fractional time is truncated.
std::int64_t timeArg(const Json& args, std::size_t index);

// Random bytes as hexadecimal text, handed out in order. Every identifier
// takes UUIDV7_RANDOM_BYTES of them; running out is an InputError, never a
// reuse of bytes.
RandomSource randomArg(const Json& args, std::size_t index);

// {"employeeId"?, "clockOffsetMs"?, "now", "random"}: the event context with
// the caller's clock reading and random bytes (EVENT_RANDOM_BYTES per event).
EventContext contextArg(const Json& args, std::size_t index);

}  // namespace kavrol::api
