/*
 * Handles the outcome of pushing a batch of local events to the hub. A failure becomes a skip
 * reason with an optional block, backoff wait and log level, and only server-side failures count
 * toward the backoff counter. A successful answer is parsed into accepted ids, rejections and
 * notices. A plan then decides per batch event whether to acknowledge it, keep it for resending,
 * or hold it until the pull brings it back.
 */
#include "kavrol/sync/push_rules.hpp"

#include <algorithm>
#include <set>

#include "kavrol/money/money.hpp"

namespace kavrol {

namespace {

bool transient(std::string_view code) {
  return std::find(TRANSIENT_REJECTIONS.begin(), TRANSIENT_REJECTIONS.end(), code) != TRANSIENT_REJECTIONS.end();
}

constexpr std::string_view DEVICE_REVOKED = "DEVICE_REVOKED";

// Aggregates whose events the pull brings back into the confirmed base.
constexpr std::array<std::string_view, 4> PULLED_AGGREGATES = {"order", "check", "payment", "table"};

bool pulledBack(std::string_view aggregateType) {
  return std::find(PULLED_AGGREGATES.begin(), PULLED_AGGREGATES.end(), aggregateType) != PULLED_AGGREGATES.end();
}

std::string textOf(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::optional<std::int64_t> backoffMs(std::int64_t failures) {
  // No wait before STUCK_AFTER failures; from there BACKOFF_BASE_MS doubles per further failure,
  // so STUCK_AFTER + 2 waits four times the base, capped at BACKOFF_MAX_MS, and doubling stops at
  // the cap so it cannot overflow.
  if (failures < STUCK_AFTER) return std::nullopt;
  std::int64_t wait = BACKOFF_BASE_MS;
  for (std::int64_t n = STUCK_AFTER; n < failures && wait < BACKOFF_MAX_MS; ++n) wait *= 2;
  return std::min(wait, BACKOFF_MAX_MS);
}

PushFailureStep pushFailure(const HubFailure& failure, std::int64_t failures, std::optional<PushSkip> lastSkip) {
  PushFailureStep step;
  step.failures = failures;
  const bool api = failure.kind == FailureKind::Api;
  switch (failure.kind) {
    case FailureKind::NoServer: step.skipped = PushSkip::NoServer; break;
    case FailureKind::NoSession: step.skipped = PushSkip::NoSession; break;
    case FailureKind::Api:
      // The revoked code wins over a 401 status.
      step.skipped = failure.code == DEVICE_REVOKED ? PushSkip::Revoked
                     : failure.status == 401        ? PushSkip::Unauthorized
                                                    : PushSkip::Error;
      break;
    default: step.skipped = PushSkip::Error;
  }
  if (step.skipped == PushSkip::Unauthorized) step.block = BlockReason::Unauthorized;
  if (step.skipped == PushSkip::Revoked) step.block = BlockReason::Revoked;

  // Only 5xx, 400 and 422 answers that are neither 401 nor revoked raise the counter; every other
  // failure passes the count through unchanged.
  const bool serverFailure = api && failure.status != 401 && failure.code != DEVICE_REVOKED &&
                             (failure.status >= 500 || failure.status == 400 || failure.status == 422);
  if (serverFailure) {
    step.failures = failures + 1;
    if (const auto wait = backoffMs(step.failures)) {
      step.waitMs = wait;
      step.skipped = PushSkip::ServerError;
      // Block and Stuck log only on the failure that first reaches STUCK_AFTER, so a long outage
      // logs once and returns without a Warn.
      if (step.failures == STUCK_AFTER) {
        step.block = BlockReason::ServerError;
        step.log = PushFailureStep::Log::Stuck;
      }
      return step;
    }
  }
  // Warns only when the skip reason changes, so repeats of the same skip stay quiet.
  if (lastSkip != step.skipped) step.log = PushFailureStep::Log::Warn;
  return step;
}

PushAnswer pushAnswerFrom(const Json& body) {
  // Both accepted and rejected arrays are required, or it fails with BAD_ANSWER.
  if (!body.is_object() || !body.contains("accepted") || !body["accepted"].is_array() || !body.contains("rejected") ||
      !body["rejected"].is_array()) {
    throw RuleError(push_text::BAD_ANSWER);
  }
  PushAnswer answer;
  for (const Json& id : body["accepted"]) {
    if (id.is_string()) answer.accepted.push_back(id.get<std::string>());
  }
  for (const Json& r : body["rejected"]) {
    // Rejections without a string id are dropped; a missing code or message reads as empty.
    if (!r.is_object() || !r.contains("id") || !r["id"].is_string()) continue;
    RejectedEvent rejected{r["id"].get<std::string>(), textOf(r, "code"), textOf(r, "message"), std::nullopt};
    if (const auto details = r.find("details"); details != r.end() && details->is_object()) {
      const std::string permission = textOf(*details, "permission");
      // Permission is kept only when details hold a non-empty string.
      if (!permission.empty()) rejected.permission = permission;
    }
    answer.rejected.push_back(std::move(rejected));
  }
  if (const auto notices = body.find("notices"); notices != body.end() && notices->is_array()) {
    for (const Json& n : *notices) {
      if (!n.is_object() || !n.contains("id") || !n["id"].is_string()) continue;
      const auto details = n.find("details");
      // Notices are optional, and missing details become an empty object.
      answer.notices.push_back({n["id"].get<std::string>(), textOf(n, "code"),
                                details != n.end() && details->is_object() ? *details : Json::object()});
    }
  }
  // serverSeq is set only for an integer, serverTime only for a non-empty string.
  if (const auto seq = body.find("server_seq"); seq != body.end() && seq->is_number_integer()) {
    answer.serverSeq = seq->get<std::int64_t>();
  }
  const std::string time = textOf(body, "server_time");
  if (!time.empty()) answer.serverTime = time;
  return answer;
}

PushPlan planPush(const PushAnswer& answer, std::span<const BatchEvent> batch) {
  std::set<std::string> batchIds;
  for (const BatchEvent& e : batch) batchIds.insert(e.id);
  std::set<std::string> accepted, finals, kept;
  PushPlan plan;
  for (const std::string& id : answer.accepted) {
    // Ids outside the batch are ignored in both lists.
    if (batchIds.count(id)) accepted.insert(id);
  }
  for (const RejectedEvent& r : answer.rejected) {
    if (!batchIds.count(r.id)) continue;
    if (transient(r.code)) {
      kept.insert(r.id);
    } else {
      plan.finalRejections.push_back(r);
      finals.insert(r.id);
    }
  }
  // An event both accepted and transiently rejected stays: keeping costs one
  // resend the hub recognises, losing it costs an order.
  for (const BatchEvent& e : batch) {
    // Precedence is kept, then final, then accepted: final rejections are acknowledged so they
    // leave the queue, and accepted events of pulled-back aggregates are held only when the answer
    // carries a serverSeq. Batch events named nowhere land in no list.
    if (kept.count(e.id)) {
      plan.keptIds.push_back(e.id);
    } else if (finals.count(e.id)) {
      plan.ackIds.push_back(e.id);
    } else if (accepted.count(e.id)) {
      (answer.serverSeq && pulledBack(e.aggregateType) ? plan.heldIds : plan.ackIds).push_back(e.id);
    }
  }
  return plan;
}

}  // namespace kavrol
