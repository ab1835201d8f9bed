// Staff PINs on the device: the PIN hash (the hub's formula), card verifiers,
// the local check with its attempt limit and block, the offline limit for
// cashiers, and the rules that join a local check with the hub's answer.
//
// A PIN is never kept: it is hashed and compared, and only the lock state
// (failures and block end) leaves these functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavrol {

// Digits collected by the keypad; the verifier accepts 4 to PIN_MAX_DIGITS.
inline constexpr std::size_t PIN_LENGTH = 4;
inline constexpr std::size_t PIN_MAX_DIGITS = 8;
// Wrong PINs in a row before the device blocks, and for how long.
inline constexpr std::int64_t MAX_FAILURES = 5;
inline constexpr std::int64_t BLOCK_MS = 5 * 60'000;
// A cashier signs in locally only while the staff list is younger than this.
inline constexpr std::int64_t OFFLINE_CASHIER_TTL_MS = 72 * 3'600'000LL;
// The hub's "too many attempts" blocks for this long.
inline constexpr std::int64_t HUB_BLOCK_MS = 60'000;
// Prefix of a card verifier; the hub computes its verifiers with the same.
inline constexpr std::string_view CARD_VERIFIER_LABEL = "kavrol-card-1:";

// 4 to 8 decimal digits.
bool isPinShape(std::string_view pin);
// Lower-case hex HMAC-SHA-256 of the PIN under the base64url-decoded key;
// none when the PIN has the wrong shape or the key does not decode.
std::optional<std::string> pinHash(std::string_view pin, std::string_view pinKey);
// Lower-case hex SHA-256 of the label and the lower-cased card digest.
std::string cardVerifier(std::string_view digest);

struct PinLockState {
  std::int64_t failures = 0;
  std::int64_t blockedUntil = 0;  // device ms; 0 = not blocked
  bool operator==(const PinLockState&) const = default;
};

// A stored lock state: failures truncated, both clamped to 0..2^53 - 1; a
// value that is not a finite number counts as 0.
PinLockState restoreLock(double failures, double blockedUntil);

// When the staff list was last confirmed by the hub.
struct StaffFreshness {
  std::optional<std::int64_t> syncedAt;  // hub ms; none = unknown
  std::optional<double> monotonicStamp;  // monotonic ms of that update in this session
};

struct PinClock {
  std::int64_t now = 0;     // device ms
  std::int64_t hubNow = 0;  // device time corrected by the measured offset
  std::optional<double> monotonicNow;
};

// The larger of the hub-time and monotonic ages reached 72 hours; never while
// the freshness time is unknown.
bool cashierLimitReached(const StaffFreshness& freshness, const PinClock& clock);

// What the checks read of an employee.
struct StaffKey {
  std::string role;
  std::optional<std::string> pinHash;
  std::vector<std::string> cardVerifiers;
};

enum class PinOutcome { Ok, Wrong, Blocked, Offline, Stale };

struct PinCheck {
  PinOutcome outcome = PinOutcome::Wrong;
  std::optional<std::size_t> staffIndex;     // with Ok
  std::optional<std::int64_t> blockedUntil;  // with Blocked
  PinLockState lock;                         // the state after the check
  bool persist = false;                      // the lock state changed and must be written
};

PinCheck checkPin(std::span<const StaffKey> staff, const std::optional<std::string>& pinKey, const PinLockState& lock,
                  const StaffFreshness& freshness, const PinClock& clock, std::string_view pin);

struct CardCheck {
  std::optional<std::size_t> staffIndex;
  bool stale = false;  // refused by the cashier limit
};

// No counting and no block: a card token is not guessable.
CardCheck checkCard(std::span<const StaffKey> staff, const StaffFreshness& freshness, const PinClock& clock,
                    std::string_view digest);

// ---- One typing of a PIN, checked locally and by the hub -------------------

// The hub is asked first and only when the device holds no PIN key and an
// online check exists.
bool hubOnly(bool canCheckLocally, bool hasOnline);
// After a local answer: ask the hub when it is stale, or wrong while some
// employee has no local hash (privileged roles check online only).
bool askHubAfter(PinOutcome local, bool hasOnline, bool hasOnlineOnlyStaff);
// The hub's answer wins unless the hub could not be reached.
bool hubAnswerStands(PinOutcome hub);

// Why sign-in is closed, as a glossary key, or none: "clockWrong" while the
// hub link reports the clock-skew block or the measured offset is more than
// MAX_CLOCK_SKEW_MS away either way; else "signInNeedsConnection" on a device
// that may not check PINs itself while the link is not online.
std::optional<std::string_view> signInClosed(bool clockSkewBlocked, std::optional<std::int64_t> offsetMs,
                                             bool canCheckLocally, bool online);

// A failed online PIN check: the answer, and whether the device is revoked.
struct OnlineRefusal {
  PinOutcome outcome = PinOutcome::Offline;
  bool revoked = false;
};
// `status` 0 means no answer; `code` is the hub's error code.
OnlineRefusal onlinePinRefusal(int status, std::string_view code);

enum class CardRefusal { Unknown, Locked, Offline };
struct OnlineCardRefusal {
  CardRefusal outcome = CardRefusal::Offline;
  bool revoked = false;
};
OnlineCardRefusal onlineCardRefusal(int status, std::string_view code);

}  // namespace kavrol
