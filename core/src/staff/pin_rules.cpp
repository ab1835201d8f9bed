/*
 * Checks staff sign-in by PIN or card against locally held staff keys, keeps the count of failed
 * PIN attempts and any block, and decides when to ask the hub instead and how to read the hub's
 * refusals. checkPin turns the PIN into an HMAC-SHA-256 hex digest under the base64url key and
 * looks for a staff member with that stored hash. checkCard turns the card digest into a SHA-256
 * verifier and looks it up in each member's verifier list. Both refuse a matched cashier once
 * cashierLimitReached says too long has passed since the last staff sync. checkPin takes the
 * previous PinLockState and returns the next one, setting persist when the failure count was reset
 * on success and on every failed attempt.
 */
#include "kavrol/staff/pin_rules.hpp"

#include <algorithm>
#include <cmath>

#include "kavrol/money/money.hpp"
#include "kavrol/staff/hmac.hpp"
#include "kavrol/sync/clock.hpp"

namespace kavrol {

namespace {

// Only views the text's bytes without copying them, so the span is valid only while the viewed
// text lives.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Capped where the page's numbers end: a count or a time past it means the
// same as the cap, and one more failure or a block's length still adds up.
std::int64_t clampedWhole(double v) {
  // NaN, infinities, zero and negatives all become 0, and fractions are truncated toward zero,
  // e.g. 2.7 becomes 2.
  if (!std::isfinite(v) || v <= 0) return 0;
  // Anything at or past the cap becomes exactly SAFE_INTEGER_MAX, e.g. 1e300 is stored as the cap
  // rather than overflowing the cast.
  return v >= static_cast<double>(SAFE_INTEGER_MAX) ? SAFE_INTEGER_MAX : static_cast<std::int64_t>(v);
}

// Either code means the device lost its standing with the hub, which both refusal readers report
// ahead of the HTTP status.
bool revokedCode(std::string_view code) { return code == "DEVICE_REVOKED" || code == "UNAUTHENTICATED"; }

}  // namespace

// Both length bounds are inclusive and only ASCII digits pass, so a PIN with a space or sign is
// not a PIN shape.
bool isPinShape(std::string_view pin) {
  return pin.size() >= PIN_LENGTH && pin.size() <= PIN_MAX_DIGITS &&
         std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> pinHash(std::string_view pin, std::string_view pinKey) {
  // A malformed PIN yields no hash, so checkPin can never match it and counts it as a failed
  // attempt.
  if (!isPinShape(pin)) return std::nullopt;
  const auto key = base64UrlDecode(pinKey);
  // An undecodable or empty key also yields no hash rather than hashing under an empty key.
  if (!key || key->empty()) return std::nullopt;
  return hexOf(hmacSha256(*key, bytesOf(pin)));
}

std::string cardVerifier(std::string_view digest) {
  std::string message(CARD_VERIFIER_LABEL);
  // ASCII capitals are lowered before hashing, so an upper-case and a lower-case hex digest
  // produce the same verifier; the label is prefixed to the digest.
  for (const char c : digest) message.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return hexOf(sha256(message));
}

PinLockState restoreLock(double failures, double blockedUntil) {
  return {clampedWhole(failures), clampedWhole(blockedUntil)};
}

bool cashierLimitReached(const StaffFreshness& freshness, const PinClock& clock) {
  // A device that has never synced staff has no offline limit to reach.
  if (!freshness.syncedAt) return false;
  double elapsed = static_cast<double>(clock.hubNow - *freshness.syncedAt);
  if (freshness.monotonicStamp && clock.monotonicNow) {
    // The larger of the wall-clock and monotonic spans counts, so setting the wall clock back
    // cannot extend the limit: if the wall clock shows 1000 ms but the monotonic clock 5000 ms,
    // 5000 ms is used.
    elapsed = std::max(elapsed, *clock.monotonicNow - *freshness.monotonicStamp);
  }
  return elapsed >= static_cast<double>(OFFLINE_CASHIER_TTL_MS);
}

PinCheck checkPin(std::span<const StaffKey> staff, const std::optional<std::string>& pinKey, const PinLockState& lock,
                  const StaffFreshness& freshness, const PinClock& clock, std::string_view pin) {
  PinCheck result;
  result.lock = lock;
  // The block is checked before the PIN, so even a correct PIN is refused while blocked and the
  // lock is returned as it was.
  if (lock.blockedUntil > clock.now) {
    result.outcome = PinOutcome::Blocked;
    result.blockedUntil = lock.blockedUntil;
    return result;
  }
  // Without a PIN key no hash is made and every PIN goes the failure path below.
  const auto hash = pinKey ? pinHash(pin, *pinKey) : std::nullopt;
  if (hash) {
    // The first staff member whose stored hash equals the computed one is taken.
    const auto found = std::find_if(staff.begin(), staff.end(), [&](const StaffKey& s) { return s.pinHash == hash; });
    if (found != staff.end()) {
      // A stale cashier is refused without counting a failure and without touching the lock.
      if (found->role == "cashier" && cashierLimitReached(freshness, clock)) {
        result.outcome = PinOutcome::Stale;
        return result;
      }
      result.outcome = PinOutcome::Ok;
      result.staffIndex = static_cast<std::size_t>(found - staff.begin());
      // Success clears the failure count but keeps blockedUntil, which is already in the past
      // here.
      result.lock = {0, lock.blockedUntil};
      result.persist = lock.failures != 0;
      return result;
    }
  }
  result.persist = true;
  // When this failure reaches MAX_FAILURES, e.g. failures was MAX_FAILURES − 1, the count restarts
  // at 0 and a block of BLOCK_MS begins now; otherwise only the count grows.
  if (lock.failures + 1 >= MAX_FAILURES) {
    result.outcome = PinOutcome::Blocked;
    result.lock = {0, clock.now + BLOCK_MS};
    result.blockedUntil = result.lock.blockedUntil;
  } else {
    result.outcome = PinOutcome::Wrong;
    result.lock = {lock.failures + 1, lock.blockedUntil};
  }
  return result;
}

CardCheck checkCard(std::span<const StaffKey> staff, const StaffFreshness& freshness, const PinClock& clock,
                    std::string_view digest) {
  // An empty digest matches no one and returns the default CardCheck.
  if (digest.empty()) return {};
  const std::string verifier = cardVerifier(digest);
  const auto found = std::find_if(staff.begin(), staff.end(), [&](const StaffKey& s) {
    return std::find(s.cardVerifiers.begin(), s.cardVerifiers.end(), verifier) != s.cardVerifiers.end();
  });
  if (found == staff.end()) return {};
  // A matched cashier past the offline limit gets no index but the stale mark.
  if (found->role == "cashier" && cashierLimitReached(freshness, clock)) return {std::nullopt, true};
  return {static_cast<std::size_t>(found - staff.begin()), false};
}

bool hubOnly(bool canCheckLocally, bool hasOnline) { return !canCheckLocally && hasOnline; }

bool askHubAfter(PinOutcome local, bool hasOnline, bool hasOnlineOnlyStaff) {
  if (!hasOnline) return false;
  // The hub is asked after a stale local answer, or after a wrong PIN only when some staff can be
  // checked online alone.
  return local == PinOutcome::Stale || (local == PinOutcome::Wrong && hasOnlineOnlyStaff);
}

bool hubAnswerStands(PinOutcome hub) { return hub != PinOutcome::Offline; }

std::optional<std::string_view> signInClosed(bool clockSkewBlocked, std::optional<std::int64_t> offsetMs,
                                             bool canCheckLocally, bool online) {
  // An explicit skew block or an offset beyond MAX_CLOCK_SKEW_MS either way closes sign-in; an
  // offset equal to the bound is still allowed.
  if (clockSkewBlocked || (offsetMs && (*offsetMs > MAX_CLOCK_SKEW_MS || *offsetMs < -MAX_CLOCK_SKEW_MS))) {
    return "clockWrong";
  }
  if (!canCheckLocally && !online) return "signInNeedsConnection";
  return std::nullopt;
}

// A revocation code wins over any status; 429 reads as a block, 401 or 403 as a wrong PIN, and
// anything else as the hub being unreachable.
OnlineRefusal onlinePinRefusal(int status, std::string_view code) {
  if (revokedCode(code)) return {PinOutcome::Offline, true};
  if (status == 429) return {PinOutcome::Blocked, false};
  if (status == 401 || status == 403) return {PinOutcome::Wrong, false};
  return {PinOutcome::Offline, false};
}

// Read in the same order as onlinePinRefusal, mapping to card refusals instead.
OnlineCardRefusal onlineCardRefusal(int status, std::string_view code) {
  if (revokedCode(code)) return {CardRefusal::Offline, true};
  if (status == 429) return {CardRefusal::Locked, false};
  if (status == 401 || status == 403) return {CardRefusal::Unknown, false};
  return {CardRefusal::Offline, false};
}

}  // namespace kavrol
