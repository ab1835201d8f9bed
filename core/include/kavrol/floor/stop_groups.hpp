// Stopping a group of dishes at once (the beef ran out): how long a stop
// lasts, and whether a group is stopped at a given moment.
#pragma once

#include <cstdint>
#include <optional>

namespace kavrol {

enum class StopPreset { Today, Hours2, Manual };

inline constexpr std::int64_t STOP_HOURS2_MS = 2 * 3'600'000;

// The end of a stop: a time, or none for "until reopened". "Until the end of
// the day" has no end when the hub did not say when the business day ends (or
// that end has passed): `dayEndKnown` is then false, and the stop must not
// quietly become one that lasts until someone reopens it.
struct StopUntil {
  bool dayEndKnown = true;
  std::optional<std::int64_t> untilMs;
};

StopUntil stopUntil(StopPreset preset, std::int64_t nowMs, std::optional<std::int64_t> dayEndMs);

// A group flagged stopped counts as stopped until its end has passed.
bool groupStoppedAt(bool stopped, std::optional<std::int64_t> untilMs, std::int64_t nowMs);

}  // namespace kavrol
