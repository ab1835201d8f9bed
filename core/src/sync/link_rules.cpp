/*
 * Applies the rules of the device's link with the hub. Pull pages are validated and their rows
 * turned into POS events, with those from other devices also gathered apart. Cycle numbers decide
 * which periodic work runs, while push skips and hub failures map onto block reasons and offline,
 * revoke and resync effects. Sync failures are reduced to one display line, and reference answers
 * are merged section by section into the stored reference.
 */
#include "kavrol/sync/link_rules.hpp"

#include <algorithm>

#include "kavrol/money/money.hpp"

namespace kavrol {

namespace {

std::optional<std::string> text(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Requires a JSON integer, so a float such as 3.0 does not count.
std::optional<std::int64_t> integer(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

bool kept(std::string_view section) {
  // Only sections named in REFERENCE_SECTIONS are merged.
  return std::find(snapshot::REFERENCE_SECTIONS.begin(), snapshot::REFERENCE_SECTIONS.end(), section) !=
         snapshot::REFERENCE_SECTIONS.end();
}

}  // namespace

PullPage pullPageFrom(const Json& body, std::optional<std::int64_t> cursor) {
  // A page needs an events array, an integer next_seq and a boolean has_more, or it fails with
  // BAD_PAGE.
  if (!body.is_object() || !body.contains("events") || !body["events"].is_array() || !integer(body, "next_seq") ||
      !body.contains("has_more") || !body["has_more"].is_boolean()) {
    throw RuleError(link_text::BAD_PAGE);
  }
  PullPage page{
      {body["events"].begin(), body["events"].end()}, *integer(body, "next_seq"), body["has_more"].get<bool>()};
  // While more pages remain, next_seq must pass the cursor; cursor 40 with next_seq 40 and
  // has_more set would refetch the same page forever, so it fails as stalled.
  if (page.hasMore && cursor && page.nextSeq <= *cursor) throw RuleError(link_text::STALLED_PAGE);
  return page;
}

PulledEvents pulledEvents(std::span<const Json> rows, std::string_view deviceId) {
  PulledEvents out;
  for (const Json& row : rows) {
    if (!row.is_object()) continue;
    const auto id = text(row, "id"), type = text(row, "type");
    const auto aggregate = enumFrom<AggregateType>(text(row, "aggregate_type").value_or(""));
    // Skips rows that are not objects, lack a string id or type, or have an unknown or System
    // aggregate type.
    if (!id || !type || !aggregate || *aggregate == AggregateType::System) continue;
    PosEvent e;
    e.id = *id;
    e.type = *type;
    e.aggregateType = *aggregate;
    e.aggregateId = text(row, "aggregate_id").value_or("");
    e.occurredAt = text(row, "occurred_at").value_or("");
    if (const auto payload = row.find("payload"); payload != row.end()) e.payload = *payload;
    // A top-level order_number is copied into the payload only when the payload is an object.
    if (const auto number = text(row, "order_number"); number && e.payload.is_object()) {
      e.payload["order_number"] = *number;
    }
    e.idempotencyKey = *id;
    e.employeeId = text(row, "employee_id");
    out.events.push_back(e);
    // A row without device_id also counts as foreign; reopened turns true once any foreign event
    // is check.reopened.
    if (text(row, "device_id") != deviceId) {
      out.reopened = out.reopened || e.type == "check.reopened";
      out.foreign.push_back(std::move(e));
    }
  }
  return out;
}

// The first flag is set on even cycles; the second only when the floor is stale on cycles 1, 11,
// 21 and so on.
CyclePlan cyclePlan(std::int64_t cycle, bool floorStale) { return {cycle % 2 == 0, floorStale && cycle % 10 == 1}; }

bool floorStale(const std::optional<std::string>& floorRev, bool hasCursor) {
  // Stale only once a cursor exists and the stored floor revision differs from FLOOR_REV; a
  // missing revision differs.
  return hasCursor && floorRev != std::string(snapshot::FLOOR_REV);
}

std::optional<BlockReason> blockedAfterPush(std::optional<BlockReason> previous, std::optional<PushSkip> skipped) {
  // No skip or NoEvents clears the block; skew, unauthorised and server-error skips set their
  // reason, and any other skip keeps the previous one.
  if (!skipped || *skipped == PushSkip::NoEvents) return std::nullopt;
  switch (*skipped) {
    case PushSkip::ClockSkew: return BlockReason::ClockSkew;
    case PushSkip::Unauthorized: return BlockReason::Unauthorized;
    case PushSkip::ServerError: return BlockReason::ServerError;
    default: return previous;
  }
}

LinkFailureEffect linkFailure(const HubFailure& failure) {
  LinkFailureEffect effect;
  effect.offline = failure.kind == FailureKind::Offline;
  if (failure.kind == FailureKind::Api) {
    effect.clockSkew = failure.code == "CLOCK_SKEW";
    // Device calls carry only the device token: refused as unauthenticated,
    // the hub no longer knows this device (its data was reset or restored),
    // and nothing but linking again helps.
    effect.unknownDevice = failure.status == 401 && failure.code == "UNAUTHENTICATED";
    effect.revoke = failure.code == "DEVICE_REVOKED" || effect.unknownDevice;
    // These codes call for pulling again from the start.
    effect.resync = failure.code == "CURSOR_AHEAD" || failure.code == "STREAM_MISMATCH";
  }
  return effect;
}

SyncFailure syncFailureOf(const HubFailure& failure, const std::string& detail,
                          const std::optional<std::string>& step) {
  SyncFailure out;
  out.step = step;
  // A failing step marks the failure as Apply whatever the hub said; API failures split into
  // Response for unreadable bodies and Http otherwise, and other failures keep the default kind
  // with no status or code.
  if (step) {
    out.kind = SyncFailureKind::Apply;
  } else if (failure.kind == FailureKind::Api) {
    out.kind = failure.code == CODE_BODY_READ || failure.code == CODE_BAD_RESPONSE ? SyncFailureKind::Response
                                                                                   : SyncFailureKind::Http;
    out.status = failure.status;
    out.code = failure.code;
  }
  const bool answered = out.kind == SyncFailureKind::Http || out.kind == SyncFailureKind::Response;
  // Failures the hub answered show its message trimmed to CAUSE_OWN_MAX; others show the given
  // detail, and an empty text is left out.
  const std::string shown = answered ? cutText(failure.message, CAUSE_OWN_MAX) : detail;
  if (!shown.empty()) out.detail = shown;
  return out;
}

std::string failureLine(const SyncFailure& failure) {
  std::vector<std::string> parts;
  if (failure.status) parts.push_back("HTTP " + std::to_string(*failure.status));
  if (failure.code) parts.push_back(*failure.code);
  if (failure.step) parts.push_back(*failure.step);
  if (failure.detail) parts.push_back(*failure.detail);
  std::string line;
  // Example line: "HTTP 409 · CURSOR_AHEAD".
  for (const auto& part : parts) line += (line.empty() ? "" : " · ") + part;
  return line;
}

ReferenceDelta mergeReference(const Reference& reference, const Json& answer) {
  // The answer needs an integer version and a sections object, or it fails with BAD_DELTA.
  if (!answer.is_object() || !integer(answer, "version") || !answer.contains("sections") ||
      !answer["sections"].is_object()) {
    throw RuleError(reference_text::BAD_DELTA);
  }
  ReferenceDelta out{reference, {}, false};
  // Each kept section in the answer replaces the stored section wholesale and counts as changed
  // even when the rows are equal; unknown sections are dropped.
  for (const auto& [name, rows] : answer["sections"].items()) {
    if (!kept(name)) continue;
    out.changed.push_back(name);
    out.reference.sections[name] = rows;
  }
  out.reference.version = *integer(answer, "version");
  // Written when any section changed or the version moved.
  out.write = !out.changed.empty() || out.reference.version != reference.version;
  return out;
}

Json toJson(const Reference& reference) {
  Json out = {{"version", reference.version}, {"sections", reference.sections}};
  if (reference.stream) out["stream"] = *reference.stream;
  return out;
}

std::optional<Reference> referenceFrom(const Json& v) {
  // Missing or non-object sections leave the default sections, and a non-string stream reads as
  // none.
  if (!v.is_object() || !integer(v, "version")) return std::nullopt;
  Reference out;
  out.version = *integer(v, "version");
  out.stream = text(v, "stream");
  if (v.contains("sections") && v["sections"].is_object()) out.sections = v["sections"];
  return out;
}

}  // namespace kavrol
