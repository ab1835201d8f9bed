// The device clock's offset from the hub clock, and the hub time derived from
// it. The offset is device minus hub, in whole milliseconds. The core reads no
// clock of its own: the wall and monotonic time sources are handed in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace kavrol {

// The hub refuses events from a device more than 60 s away from its clock; the
// terminal closes sign-in while its measured offset exceeds this either way.
inline constexpr std::int64_t MAX_CLOCK_SKEW_MS = 60'000;

// A saved offset older than this (or dated in the future) is not trusted.
inline constexpr std::int64_t MAX_SAVED_AGE_MS = 3 * 86'400'000;
// Save again when the offset moved this much, or the saved one is this old.
inline constexpr std::int64_t RESAVE_DELTA_MS = 1'000;
inline constexpr std::int64_t RESAVE_EVERY_MS = 5 * 60'000;

// Times handed to the clock rules lie within the range of a JavaScript Date
// (±8.64e15 ms around 1970).
inline constexpr double TIME_LIMIT_MS = 8.64e15;

// The hub's clock at one reading of the device's monotonic clock.
struct ClockAnchor {
  double hubMs;
  double monotonicMs;
};

// The measurement of one hub answer: the hub time plus half the round trip
// (truncated), at the monotonic reading when the answer arrived. None when the
// hub time does not parse.
std::optional<ClockAnchor> anchorFromHubTime(std::string_view hubTime, double sentAt, double receivedAt,
                                             double monotonicNow);

// Device minus hub, truncated. The elapsed time comes from the monotonic clock,
// so a change of the device's wall clock shows up at once as a changed offset.
std::int64_t offsetFromAnchor(const ClockAnchor& anchor, double wallNow, double monotonicNow);

// The anchor a saved offset stands for; none unless the offset is a finite time.
std::optional<ClockAnchor> anchorFromOffset(double offsetMs, double wallNow, double monotonicNow);

using TimeSource = std::function<double()>;

// Holds at most one measurement.
class Clock {
 public:
  Clock(TimeSource wall, TimeSource monotonic);

  // None before any measurement.
  std::optional<std::int64_t> offsetMs() const;
  // A new measurement always replaces the anchor; a hub time that does not
  // parse changes nothing.
  void observe(std::string_view hubTime, double sentAt, double receivedAt);
  // Used at start-up with a saved offset: only before any measurement. A later
  // real measurement replaces it.
  bool restore(double offsetMs);

  const std::optional<ClockAnchor>& anchor() const { return anchor_; }

 private:
  TimeSource wall_;
  TimeSource monotonic_;
  std::optional<ClockAnchor> anchor_;
};

// Hub time for a device time: device now − offset, or the device time
// unchanged when no offset is known (no guessing).
std::int64_t serverNow(std::int64_t deviceNow, std::optional<std::int64_t> offset);

// The offset kept across restarts: JSON {"offset_ms", "at"} (device wall time
// of saving).
struct SavedClock {
  double offsetMs;
  double at;
};

// Valid only when both fields are finite numbers; anything else is none.
std::optional<SavedClock> parseSavedClock(std::string_view raw);

// The saved offset, when its age (now − at) is between 0 and 3 days.
std::optional<double> usableOffset(const std::optional<SavedClock>& saved, double now);

// Save when nothing was saved, when the offset moved by at least 1 s, or when
// the saved one is at least 5 minutes old.
bool shouldResave(const std::optional<SavedClock>& last, double offset, double now);

}  // namespace kavrol
