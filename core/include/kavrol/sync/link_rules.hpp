// The decisions of the hub link's cycle: turning the hub's event rows into
// envelopes for the replay, paging the pull, when the reference delta and a
// full snapshot are due, the blocked state after a push, what a failure does
// to the link's status, and merging a reference delta.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/boundary/json.hpp"
#include "kavrol/events/event.hpp"
#include "kavrol/staff/snapshot_convert.hpp"
#include "kavrol/sync/hub_failure.hpp"
#include "kavrol/sync/push_rules.hpp"

namespace kavrol {

inline constexpr std::int64_t LINK_INTERVAL_MS = 3'000;
inline constexpr std::int64_t PULL_LIMIT = 1'000;
inline constexpr std::string_view PULL_AGGREGATE_TYPES = "order,check,payment,table";
// The hall's storage revision and the reference sections kept are the
// snapshot's (snapshot::FLOOR_REV, snapshot::REFERENCE_SECTIONS): a stored
// hall of another revision is stale, and a delta replaces only kept sections.

// One page of GET /sync/events.
struct PullPage {
  std::vector<Json> events;  // the hub's rows (ServerEvent)
  std::int64_t nextSeq = 0;
  bool hasMore = false;
};

namespace link_text {
inline constexpr const char* BAD_PAGE = "sync javobi noto'g'ri: events, next_seq va has_more kerak";
inline constexpr const char* STALLED_PAGE = "sync javobi noto'g'ri: has_more bor, lekin next_seq oldinga siljimadi";
}  // namespace link_text

// Reads a page; a page that says there is more while its next_seq does not
// move past `cursor` is refused, since paging on would never end.
PullPage pullPageFrom(const Json& body, std::optional<std::int64_t> cursor);

// The pulled rows sorted for the base.
struct PulledEvents {
  std::vector<PosEvent> events;   // every non-system row, as envelopes for the replay
  std::vector<PosEvent> foreign;  // those from other devices: the screen is told
  bool reopened = false;          // another device reopened a check: take a full snapshot
};

// A hub row becomes an envelope with the same id, type, aggregate and time;
// the payload's order_number becomes the hub's final number when the row
// carries one; the idempotency key is the event id; employee_id only when
// present. Rows of aggregate type "system" are dropped. A row without an id
// or type is dropped too (the replay could not apply it once).
PulledEvents pulledEvents(std::span<const Json> rows, std::string_view deviceId);

// What one cycle runs after the push and pull, by its number (from 1).
struct CyclePlan {
  bool delta = false;     // every second cycle
  bool snapshot = false;  // the hall is stale: the first cycle, then every tenth
};
CyclePlan cyclePlan(std::int64_t cycle, bool floorStale);

// A stored hall of another revision (or none) while a cursor exists.
bool floorStale(const std::optional<std::string>& floorRev, bool hasCursor);

// The blocked state after a push: its block reason, none after a sent push or
// "no-events", the previous one for any other skip.
std::optional<BlockReason> blockedAfterPush(std::optional<BlockReason> previous, std::optional<PushSkip> skipped);

// What a failed exchange does to the link.
struct LinkFailureEffect {
  bool offline = false;        // connection becomes "no-hub"
  bool clockSkew = false;      // blocked becomes "clock-skew"
  bool revoke = false;         // DEVICE_REVOKED, or a device the hub does not know
  bool unknownDevice = false;  // 401 UNAUTHENTICATED to the device's own token
  bool resync = false;         // CURSOR_AHEAD or STREAM_MISMATCH: take a full snapshot
};
LinkFailureEffect linkFailure(const HubFailure& failure);

// Why the last snapshot failed, for the loading screen's details.
enum class SyncFailureKind { Network, Http, Response, Apply };

template <>
struct EnumNames<SyncFailureKind> {
  static constexpr std::array<std::string_view, 4> names = {"network", "http", "response", "apply"};
};

struct SyncFailure {
  SyncFailureKind kind = SyncFailureKind::Network;
  std::optional<std::string> step;
  std::optional<std::int64_t> status;
  std::optional<std::string> code;
  std::optional<std::string> detail;
};

// From a failure and its safe description; `step` names a failed apply step.
SyncFailure syncFailureOf(const HubFailure& failure, const std::string& detail, const std::optional<std::string>& step);
// "HTTP 500 · CODE · step · detail", the present parts only.
std::string failureLine(const SyncFailure& failure);

// Reference data as kept: version, stream and raw sections.
struct Reference {
  std::int64_t version = 0;
  std::optional<std::string> stream;
  Json sections = Json::object();
};

struct ReferenceDelta {
  Reference reference;
  std::vector<std::string> changed;  // kept sections the answer replaced
  bool write = false;                // something changed or the version moved
};

namespace reference_text {
inline constexpr const char* BAD_DELTA = "delta javobi noto'g'ri: version va sections kerak";
}

// Merges a delta answer {version, sections}: the kept sections it carries
// replace the old ones whole; the version becomes the answer's.
ReferenceDelta mergeReference(const Reference& reference, const Json& answer);

Json toJson(const Reference& reference);
// A stored reference, or none when absent, broken or without a version.
std::optional<Reference> referenceFrom(const Json& v);

}  // namespace kavrol
