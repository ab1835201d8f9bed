// Approvals: an action the acting person may not do alone goes to the hub with
// one single-use token per event, bound to the permission, the device and the
// event's scope. These are the pure decisions both sides share: whether an
// actor needs a token at all, the scope a token is asked for, how the tokens
// go into the events, and how the hub judges an event that arrives with one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kavrol/boundary/enum_names.hpp"
#include "kavrol/events/event.hpp"
#include "kavrol/staff/permission_catalog.hpp"

namespace kavrol {

// How an actor proceeds: alone at "allow", otherwise with a token (also for an
// unknown role, which resolves to "deny").
enum class ApprovalHow { None, Token };

template <>
struct EnumNames<ApprovalHow> {
  static constexpr std::array<std::string_view, 2> names = {"none", "token"};
};

ApprovalHow approvalHow(Level actorLevel);

enum class ScopeKind { Percent, Amount, Stop, Resume };

template <>
struct EnumNames<ScopeKind> {
  static constexpr std::array<std::string_view, 4> names = {"percent", "amount", "stop", "resume"};
};

// What one token is bound to. Wire names: aggregate_id, line_id, line_ids,
// kind, value (basis points or tiyin).
struct AuthScope {
  std::string aggregateId;
  std::optional<std::string> lineId;
  std::optional<std::vector<std::string>> lineIds;
  std::optional<ScopeKind> kind;
  std::optional<std::int64_t> value;
  bool operator==(const AuthScope&) const = default;
};

// A percent never asks for more than the whole.
inline constexpr std::int64_t MAX_PERCENT_BP = 10'000;

// The scope of an event: its aggregate and line; a discount's kind and value
// (a percent capped at 100 %); a refund's amount and lines; the lines of a
// move (never a single line); a payment's amount. Throws RuleError when a
// discount, refund or payment carries no whole-number value.
AuthScope scopeOf(const PosEvent& event);

// The hub accepts an event whose scope is the token's, with a value not
// above the token's.
bool scopeCovers(const AuthScope& granted, const AuthScope& asked);

namespace approval_text {
inline constexpr const char* TOKEN_COUNT = "finalizeEvents: one token per listed event";
inline constexpr const char* TOKEN_INDEX = "finalizeEvents: a token index outside the events or listed twice";
inline constexpr const char* NO_VALUE = "scopeOf: the event carries no whole-number value";
}  // namespace approval_text

// The k-th listed event gets the k-th token as payload.authorization_token;
// nothing else changes (not occurred_at, not employee_id). Throws RuleError
// when the counts differ or an index is outside the events or repeated.
std::vector<PosEvent> finalizeEvents(std::vector<PosEvent> events, std::span<const std::size_t> tokenIndexes,
                                     std::span<const std::string> tokens);

// What the hub knows about the order an event belongs to, where the
// permission depends on it.
struct OrderFacts {
  bool lineSent = false;  // the event's line already went to the kitchen
  bool anySent = false;   // some line of the order went to the kitchen
};

struct ApprovalNeed {
  std::string permission;
  bool always = false;  // a token even when the actor is allowed
};

// The permission the hub checks for an event, or none when the event is the
// actor's own business.
std::optional<ApprovalNeed> approvalNeedOf(const PosEvent& event, const OrderFacts& facts);

// A token the hub issued, as it keeps it.
struct TokenGrant {
  std::string permission;
  std::string deviceId;
  AuthScope scope;
  std::int64_t expiresAt = 0;  // ms; live while now is before it
  bool used = false;
};

// One event before the hub's judge: what it needs, who acts at which level,
// from which device, and the token it brought.
struct ApprovalClaim {
  ApprovalNeed need;
  Level actorLevel = Level::Deny;
  std::string deviceId;
  AuthScope scope;
  bool tokenGiven = false;
  std::optional<TokenGrant> grant;  // the grant found for the token, if any
};

namespace approval_code {
inline constexpr const char* AUTHZ_INVALID = "AUTHZ_INVALID";
inline constexpr const char* AUTHZ_USED = "AUTHZ_USED";
inline constexpr const char* AUTHZ_EXPIRED = "AUTHZ_EXPIRED";
inline constexpr const char* AUTHZ_SCOPE = "AUTHZ_SCOPE";
}  // namespace approval_code

struct ApprovalVerdict {
  std::optional<std::string> refusal;  // a code; none passes
  bool usesToken = false;              // the grant is spent when the event is stored
};

// The hub's judge: an allowed actor passes without a token (unless the action
// always takes one); otherwise the token must be known, unused, live, for this
// permission and device, and cover the scope, and then raises any level
// (authorizeAt). Without a token: PIN_REQUIRED, OWNER_REQUIRED or FORBIDDEN.
ApprovalVerdict judgeApproval(const ApprovalClaim& claim, std::int64_t nowMs);

Json toJson(const AuthScope& scope);
// Throws RuleError naming the first mistyped field.
AuthScope authScopeFromJson(const Json& wire);

}  // namespace kavrol
