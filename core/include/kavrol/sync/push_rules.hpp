// The decisions of the event push: what one answer of POST /sync/events
// removes from the local queue, how a failed push is classified, and when the
// push counts as stuck and backs off. Nothing leaves the queue before its
// outcome is recorded; the page does the sending and the waiting.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/boundary/enum_names.hpp"
#include "kavrol/boundary/json.hpp"
#include "kavrol/sync/hub_failure.hpp"

namespace kavrol {

// Events in one request.
inline constexpr std::int64_t PUSH_BATCH_MAX = 500;
// Consecutive server failures after which the push is stuck and backs off:
// 6 s, 12 s, 24 s, then 30 s between attempts.
inline constexpr std::int64_t STUCK_AFTER = 3;
inline constexpr std::int64_t BACKOFF_BASE_MS = 6'000;
inline constexpr std::int64_t BACKOFF_MAX_MS = 30'000;

// Rejections after which the event stays queued: it goes through once a staff
// session exists. Deleting it would lose an order.
inline constexpr std::array<std::string_view, 1> TRANSIENT_REJECTIONS = {"SESSION_REQUIRED"};

// Why a push sent nothing or its outcome was not applied.
enum class PushSkip { NoEvents, NoServer, NoSession, Error, Unauthorized, Revoked, ServerError, ClockSkew };

template <>
struct EnumNames<PushSkip> {
  static constexpr std::array<std::string_view, 8> names = {"no-events",    "no-server", "no-session",   "error",
                                                            "unauthorized", "revoked",   "server-error", "clock-skew"};
};

// Why the whole batch is not being accepted; staff must see it.
enum class BlockReason { ClockSkew, Unauthorized, Revoked, ServerError };

template <>
struct EnumNames<BlockReason> {
  static constexpr std::array<std::string_view, 4> names = {"clock-skew", "unauthorized", "revoked", "server-error"};
};

// The wait before the next attempt after `failures` consecutive server
// failures; none below STUCK_AFTER.
std::optional<std::int64_t> backoffMs(std::int64_t failures);

// What a failed push does to the client.
struct PushFailureStep {
  PushSkip skipped = PushSkip::Error;
  std::int64_t failures = 0;           // consecutive server failures now
  std::optional<std::int64_t> waitMs;  // back-off before the next attempt
  std::optional<BlockReason> block;    // tell the link
  enum class Log { None, Stuck, Warn } log = Log::None;
};

// `failures` before this one; `lastSkip` the reason of the previous failed
// push (none after a success), so an offline tablet logs one line, not one
// every cycle. A server failure is an answer other than 401 and
// DEVICE_REVOKED with status 500 and up, 400 or 422.
PushFailureStep pushFailure(const HubFailure& failure, std::int64_t failures, std::optional<PushSkip> lastSkip);

// One event the hub refused.
struct RejectedEvent {
  std::string id;
  std::string code;
  std::string message;
  std::optional<std::string> permission;  // details.permission
};

// Accepted, but changed by the hub.
struct SyncNotice {
  std::string id;
  std::string code;
  Json details = Json::object();
};

// The answer of POST /sync/events.
struct PushAnswer {
  std::vector<std::string> accepted;
  std::vector<RejectedEvent> rejected;
  std::vector<SyncNotice> notices;  // older hubs send none
  std::optional<std::int64_t> serverSeq;
  std::optional<std::string> serverTime;
};

namespace push_text {
inline constexpr const char* BAD_ANSWER = "sync javobi noto'g'ri: accepted va rejected ro'yxat bo'lishi kerak";
}

// Reads the answer; a body without the `accepted` and `rejected` lists is a
// RuleError (nothing may leave the queue on an answer we cannot read).
PushAnswer pushAnswerFrom(const Json& body);

// One event of the batch that was sent, in queue order.
struct BatchEvent {
  std::string id;
  std::string aggregateType;
};

// What the answer does to the batch. An accepted event the pull brings back
// (orders, checks, payments, tables) is held in the queue until the pull has
// reached the answer's server_seq: until then it would be in neither the
// queue nor the confirmed base, and a restart in between would lose it from
// the screen. Without a server_seq nothing is held.
struct PushPlan {
  std::vector<RejectedEvent> finalRejections;  // to archive before anything leaves the queue
  std::vector<std::string> ackIds;             // finally rejected, and accepted ones not held
  std::vector<std::string> heldIds;            // accepted: leave once the pull reached serverSeq
  std::vector<std::string> keptIds;            // transiently rejected: stay queued
};

PushPlan planPush(const PushAnswer& answer, std::span<const BatchEvent> batch);

}  // namespace kavrol
