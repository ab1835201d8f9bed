/*
 * Tracks hub time as an anchor that pairs a hub millisecond value with the monotonic reading taken
 * at the same moment, so hub now is hubMs plus the monotonic time elapsed since. The offset is
 * device wall time minus that hub time. An anchor comes either from a hub timestamp corrected by
 * half the round trip, or from a saved offset restored at start-up. Saved offsets are parsed from
 * JSON text, used only while young enough, and resaved when they drift or age.
 */
#include "kavrol/sync/clock.hpp"

#include <cmath>
#include <utility>

#include "kavrol/boundary/json.hpp"
#include "kavrol/sync/hub_time.hpp"

namespace kavrol {

namespace {

// A time is a finite number no larger in magnitude than TIME_LIMIT_MS.
bool isTime(double ms) { return std::isfinite(ms) && std::fabs(ms) <= TIME_LIMIT_MS; }

}  // namespace

std::optional<ClockAnchor> anchorFromHubTime(std::string_view hubTime, double sentAt, double receivedAt,
                                             double monotonicNow) {
  const auto hub = parseHubTime(hubTime);
  if (!hub) return std::nullopt;
  // The hub is taken to have stamped its time midway through the trip: sent at 1000 and received
  // at 1301 gives trunc(150.5) = 150 added to the hub time.
  const double halfTrip = std::trunc((receivedAt - sentAt) / 2);
  return ClockAnchor{static_cast<double>(*hub) + halfTrip, monotonicNow};
}

std::int64_t offsetFromAnchor(const ClockAnchor& anchor, double wallNow, double monotonicNow) {
  // Example: an anchor of hubMs 10000 at monotonic 500, read at monotonic 700 with wall 10500,
  // puts hub now at 10200 and gives offset 300, meaning the device runs 300 ms ahead.
  return static_cast<std::int64_t>(std::trunc(wallNow - (anchor.hubMs + (monotonicNow - anchor.monotonicMs))));
}

std::optional<ClockAnchor> anchorFromOffset(double offsetMs, double wallNow, double monotonicNow) {
  if (!isTime(offsetMs)) return std::nullopt;
  // Inverse of offsetFromAnchor: right now the hub is at wall time minus the offset.
  return ClockAnchor{wallNow - std::trunc(offsetMs), monotonicNow};
}

Clock::Clock(TimeSource wall, TimeSource monotonic) : wall_(std::move(wall)), monotonic_(std::move(monotonic)) {}

std::optional<std::int64_t> Clock::offsetMs() const {
  if (!anchor_) return std::nullopt;
  return offsetFromAnchor(*anchor_, wall_(), monotonic_());
}

void Clock::observe(std::string_view hubTime, double sentAt, double receivedAt) {
  // An unparseable hub time leaves the previous anchor in place.
  if (auto measured = anchorFromHubTime(hubTime, sentAt, receivedAt, monotonic_())) anchor_ = measured;
}

bool Clock::restore(double offsetMs) {
  // A measured anchor always wins over a saved offset, so restoring only fills an empty clock; it
  // also returns false when the offset is not a valid time.
  if (anchor_) return false;
  anchor_ = anchorFromOffset(offsetMs, wall_(), monotonic_());
  return anchor_.has_value();
}

std::int64_t serverNow(std::int64_t deviceNow, std::optional<std::int64_t> offset) {
  // Without an offset the device time passes through unchanged.
  return offset ? deviceNow - *offset : deviceNow;
}

std::optional<SavedClock> parseSavedClock(std::string_view raw) {
  // Parsing with exceptions off yields a discarded value on bad text, which fails the object check
  // below.
  const auto saved = Json::parse(raw, nullptr, false);
  if (!saved.is_object()) return std::nullopt;
  const auto offset = saved.find("offset_ms");
  const auto at = saved.find("at");
  if (offset == saved.end() || at == saved.end() || !offset->is_number() || !at->is_number()) return std::nullopt;
  const SavedClock clock{offset->get<double>(), at->get<double>()};
  if (!std::isfinite(clock.offsetMs) || !std::isfinite(clock.at)) return std::nullopt;
  return clock;
}

std::optional<double> usableOffset(const std::optional<SavedClock>& saved, double now) {
  if (!saved) return std::nullopt;
  const double age = now - saved->at;
  // A negative age (saved in the future) or one beyond MAX_SAVED_AGE_MS makes the saved offset
  // unusable.
  if (age < 0 || age > static_cast<double>(MAX_SAVED_AGE_MS)) return std::nullopt;
  return saved->offsetMs;
}

bool shouldResave(const std::optional<SavedClock>& last, double offset, double now) {
  if (!last) return true;
  // Resave when the offset has moved by at least RESAVE_DELTA_MS or the last save is at least
  // RESAVE_EVERY_MS old; nothing saved yet always resaves.
  return std::fabs(offset - last->offsetMs) >= static_cast<double>(RESAVE_DELTA_MS) ||
         now - last->at >= static_cast<double>(RESAVE_EVERY_MS);
}

}  // namespace kavrol
