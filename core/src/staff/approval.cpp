/*
 * Decides which point-of-sale events need a staff approval and judges whether a presented
 * authorization grant may stand in for it. scopeOf reads an event payload into an AuthScope:
 * aggregate, single line, line list, kind and value. scopeCovers compares a granted scope with the
 * scope an event asks for. judgeApproval checks a claim in a fixed order: the actor's level,
 * whether a token was given, the grant's state, expiry, permission and device, the scope, and
 * finally authorizeAt. finalizeEvents writes issued tokens into chosen events, while toJson and
 * authScopeFromJson carry scopes to and from the wire.
 */
#include "kavrol/staff/approval.hpp"

#include <algorithm>
#include <set>
#include <string_view>

#include "kavrol/boundary/json_number.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/staff/permissions.hpp"

namespace kavrol {

namespace {

// Returns a pointer into obj so callers can tell an absent member from a present one; a non-object
// gives nullptr instead of throwing.
const Json* memberOf(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(std::string(key));
  return it == obj.end() ? nullptr : &*it;
}

// Only string members count, so a number or null stored at key gives nullopt, the same as a
// missing key.
std::optional<std::string> textAt(const Json& obj, std::string_view key) {
  const Json* v = memberOf(obj, key);
  return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
}

// A missing member and anything exactInteger does not accept both raise RuleError with NO_VALUE,
// so a discount, refund or payment without a usable value stops the scope from being built.
std::int64_t valueAt(const Json& obj, std::string_view key) {
  const Json* v = memberOf(obj, key);
  const auto n = v ? exactInteger(*v) : std::nullopt;
  if (!n) throw RuleError(approval_text::NO_VALUE);
  return *n;
}

// The texts of a list; anything else in it is left out.
std::vector<std::string> textsAt(const Json& obj, std::string_view key) {
  std::vector<std::string> out;
  const Json* v = memberOf(obj, key);
  if (!v || !v->is_array()) return out;
  for (const Json& item : *v) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

// Any type other than "percent", including a missing one, is read as an amount from "value".
// Percent values are basis points capped at MAX_PERCENT_BP, so a value_bp above the cap is scoped
// at the cap, and a grant for the cap then covers it.
void discountScope(AuthScope& scope, const Json& payload) {
  if (textAt(payload, "type") == "percent") {
    scope.kind = ScopeKind::Percent;
    scope.value = std::min(valueAt(payload, "value_bp"), MAX_PERCENT_BP);
  } else {
    scope.kind = ScopeKind::Amount;
    scope.value = valueAt(payload, "value");
  }
}

// An absent list and an empty list both become an empty set, and duplicates and order drop out;
// scopeCovers therefore checks presence separately before comparing sets.
std::set<std::string> asSet(const std::optional<std::vector<std::string>>& ids) {
  return ids ? std::set<std::string>(ids->begin(), ids->end()) : std::set<std::string>();
}

}  // namespace

// Only an actor at Allow proceeds with no approval; every other level, Deny included, is told to
// present a token.
ApprovalHow approvalHow(Level actorLevel) {
  return actorLevel == Level::Allow ? ApprovalHow::None : ApprovalHow::Token;
}

// Every scope starts from the event's aggregate id and the payload's line_id. Event types not
// handled below keep kind and value unset, so they compare only on aggregate, line and line list.
AuthScope scopeOf(const PosEvent& event) {
  const Json& payload = event.payload;
  AuthScope scope{event.aggregateId, textAt(payload, "line_id"), std::nullopt, std::nullopt, std::nullopt};
  const std::string& type = event.type;
  if (type == "order.discounted" || type == "order.line_discounted") {
    discountScope(scope, payload);
  } else if (type == "refund.issued") {
    const Json* amounts = memberOf(payload, "amounts");
    scope.kind = ScopeKind::Amount;
    // When "amounts" is missing, an empty Json is passed so valueAt throws NO_VALUE instead of
    // dereferencing null.
    scope.value = valueAt(amounts ? *amounts : Json(), "refund_grand_total");
    scope.lineIds = textsAt(payload, "line_ids");
  } else if (type == "order.lines_moved") {
    scope.lineId.reset();  // one approval for all the moved lines
    scope.lineIds = textsAt(payload, "line_ids");
  } else if (type == "payment.captured") {
    scope.kind = ScopeKind::Amount;
    scope.value = valueAt(payload, "amount");
  }
  return scope;
}

// Aggregate, single line and kind must match exactly. The line lists must be both present or both
// absent and hold the same ids in any order. Values then cover only downward: a grant of 500
// covers an ask of 300 but not 600. An ask with no value needs a grant with no value, and a valued
// ask fails against a grant without one.
bool scopeCovers(const AuthScope& granted, const AuthScope& asked) {
  if (granted.aggregateId != asked.aggregateId || granted.lineId != asked.lineId || granted.kind != asked.kind) {
    return false;
  }
  if (granted.lineIds.has_value() != asked.lineIds.has_value() || asSet(granted.lineIds) != asSet(asked.lineIds)) {
    return false;
  }
  if (!asked.value) return !granted.value;
  return granted.value && *asked.value <= *granted.value;
}

// Token k goes into event tokenIndexes[k]. A count mismatch, an index past the end or the same
// index twice throws, so no event gets two tokens. The events are a local copy, so a throw part
// way discards the partly written copy.
std::vector<PosEvent> finalizeEvents(std::vector<PosEvent> events, std::span<const std::size_t> tokenIndexes,
                                     std::span<const std::string> tokens) {
  if (tokenIndexes.size() != tokens.size()) throw RuleError(approval_text::TOKEN_COUNT);
  // Marks indexes already given a token, so that a repeated index is caught.
  std::vector<bool> seen(events.size(), false);
  for (std::size_t k = 0; k < tokenIndexes.size(); ++k) {
    const std::size_t i = tokenIndexes[k];
    if (i >= events.size() || seen[i]) throw RuleError(approval_text::TOKEN_INDEX);
    seen[i] = true;
    events[i].payload["authorization_token"] = tokens[k];
  }
  return events;
}

// Maps an event type to the permission it needs, and nullopt means no approval. Some answers
// depend on data: line voids by stage, takeaway by whether the line was sent, cancellation only
// once something was sent, and captured payments only for house accounts. Only check.reopened sets
// always.
std::optional<ApprovalNeed> approvalNeedOf(const PosEvent& event, const OrderFacts& facts) {
  const std::string& type = event.type;
  const Json& payload = event.payload;
  const auto need = [](const char* permission, bool always = false) {
    return std::optional(ApprovalNeed{permission, always});
  };
  if (type == "order.line_voided") {
    return need(textAt(payload, "stage") == "post_send" ? "order.void_line_post" : "order.void_line_pre");
  }
  if (type == "order.line_discounted") return need("order.discount_line");
  if (type == "order.discounted") return need("order.discount_check");
  if (type == "order.server_shares_set") return need("order.server_shares");
  if (type == "order.line_moved" || type == "order.lines_moved") return need("order.move_line");
  if (type == "order.line_comped") return need("order.comp");
  if (type == "order.line_takeaway_set") return need(facts.lineSent ? "order.discount_line" : "order.create");
  if (type == "order.cancelled") return facts.anySent ? need("order.cancel") : std::nullopt;
  if (type == "refund.issued") return need("payment.refund");
  if (type == "payment.voided") return need("payment.void");
  if (type == "payment.captured") {
    return textAt(payload, "tender_type") == "house_account" ? need("payment.house_account") : std::nullopt;
  }
  if (type == "check.split") return need("check.split");
  if (type == "order.custom_line_added") return need("check.custom_line");
  if (type == "order.merged") return need("order.merge");
  if (type == "check.reopened") return need("check.reopen", true);
  if (type == "order.line_note_changed" || type == "order.guests_changed" || type == "course.fired") {
    return need("order.create");
  }
  return std::nullopt;
}

ApprovalVerdict judgeApproval(const ApprovalClaim& claim, std::int64_t nowMs) {
  const ApprovalNeed& need = claim.need;
  // The default verdict means no refusal and no token used.
  if (!need.always && claim.actorLevel == Level::Allow) return {};
  // An action that always takes a token is judged like one at "require_pin".
  const Level level = need.always && claim.actorLevel == Level::Allow ? Level::RequirePin : claim.actorLevel;
  // Without a token, authorizeAt decides at the actor's level; its AuthzError code becomes the
  // refusal, and a pass uses no token.
  if (!claim.tokenGiven) {
    try {
      authorizeAt(level, std::nullopt, false, need.permission, nowMs);
    } catch (const AuthzError& refused) {
      return {refused.code(), false};
    }
    return {};
  }
  const auto& grant = claim.grant;
  // Grant checks run in this order, and the first one that fails sets the code: missing, used,
  // expired, wrong permission or device, then scope. A grant is already expired at exactly
  // expiresAt.
  if (!grant) return {approval_code::AUTHZ_INVALID, false};
  if (grant->used) return {approval_code::AUTHZ_USED, false};
  if (nowMs >= grant->expiresAt) return {approval_code::AUTHZ_EXPIRED, false};
  if (grant->permission != need.permission || grant->deviceId != claim.deviceId) {
    return {approval_code::AUTHZ_INVALID, false};
  }
  if (!scopeCovers(grant->scope, claim.scope)) return {approval_code::AUTHZ_SCOPE, false};
  // Even a fully matching grant goes through authorizeAt with the grant's permission and expiry,
  // so the level rules keep the final say.
  try {
    authorizeAt(level, AuthzToken{grant->permission, grant->expiresAt}, false, need.permission, nowMs);
  } catch (const AuthzError& refused) {
    return {refused.code(), false};
  }
  // Only this path reports usesToken as true.
  return {std::nullopt, true};
}

// Writes only the members that are set, so a scope without kind or value omits those keys;
// authScopeFromJson reads absence and null alike as unset.
Json toJson(const AuthScope& scope) {
  Json out = {{"aggregate_id", scope.aggregateId}};
  if (scope.lineId) out["line_id"] = *scope.lineId;
  if (scope.lineIds) out["line_ids"] = *scope.lineIds;
  if (scope.kind) out["kind"] = nameOf(*scope.kind);
  if (scope.value) out["value"] = *scope.value;
  return out;
}

// Stricter than scopeOf: aggregate_id must be a non-empty text, and line_ids, kind and value may
// be absent or null but must be well formed when present. A non-string line_id quietly becomes
// unset rather than failing.
AuthScope authScopeFromJson(const Json& wire) {
  if (!wire.is_object()) throw RuleError("scope: must be an object");
  AuthScope scope;
  const auto aggregate = textAt(wire, "aggregate_id");
  if (!aggregate || aggregate->empty()) throw RuleError("scope: aggregate_id must be a text");
  scope.aggregateId = *aggregate;
  scope.lineId = textAt(wire, "line_id");
  if (const Json* ids = memberOf(wire, "line_ids"); ids && !ids->is_null()) {
    if (!ids->is_array() || !std::all_of(ids->begin(), ids->end(), [](const Json& i) { return i.is_string(); })) {
      throw RuleError("scope: line_ids must be a list of texts");
    }
    // Every item was checked above, so textsAt drops nothing here. An empty list stays present
    // rather than unset, which matters to scopeCovers.
    scope.lineIds = textsAt(wire, "line_ids");
  }
  if (const Json* kind = memberOf(wire, "kind"); kind && !kind->is_null()) {
    // An unknown kind name makes enumFrom return nullopt, which triggers the throw below.
    scope.kind = kind->is_string() ? enumFrom<ScopeKind>(kind->get<std::string>()) : std::nullopt;
    if (!scope.kind) throw RuleError("scope: kind must be percent, amount, stop or resume");
  }
  if (const Json* value = memberOf(wire, "value"); value && !value->is_null()) {
    scope.value = exactInteger(*value);
    if (!scope.value) throw RuleError("scope: value must be a whole number");
  }
  return scope;
}

}  // namespace kavrol
