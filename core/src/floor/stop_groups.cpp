/*
 * Works out when a group stop ends for each preset, and whether a stop still holds at a given
 * moment.
 */
#include "kavrol/floor/stop_groups.hpp"

namespace kavrol {

StopUntil stopUntil(StopPreset preset, std::int64_t nowMs, std::optional<std::int64_t> dayEndMs) {
  switch (preset) {
    case StopPreset::Hours2: return {.untilMs = nowMs + STOP_HOURS2_MS};
    case StopPreset::Today:
      // A day end at or before now counts as unknown, so the result carries no end time.
      if (dayEndMs && *dayEndMs > nowMs) return {.untilMs = dayEndMs};
      return {.dayEndKnown = false, .untilMs = std::nullopt};
    case StopPreset::Manual: break;
  }
  return {};
}

bool groupStoppedAt(bool stopped, std::optional<std::int64_t> untilMs, std::int64_t nowMs) {
  // The end is exclusive: with untilMs 1000, nowMs 1000 gives false.
  return stopped && (!untilMs || *untilMs > nowMs);
}

}  // namespace kavrol
