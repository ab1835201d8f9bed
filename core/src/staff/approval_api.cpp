// Approval functions at the JSON boundary: events in their wire form, scopes
// and grants with the hub's snake_case names.
#include "kavrol/staff/approval_api.hpp"

#include <string>
#include <vector>

#include "kavrol/boundary/json_number.hpp"
#include "kavrol/staff/approval.hpp"

namespace kavrol::api {

namespace {

// For a missing key or a non-object, returns a reference to one shared static null, so callers can
// read members without checks; obj[key] is reached only once contains has confirmed the key.
const Json& member(const Json& obj, const char* key) {
  static const Json none;
  return obj.is_object() && obj.contains(key) ? obj[key] : none;
}

// A missing or non-string member gives empty text rather than an error, so a claim or grant
// without permission or deviceId still parses, with empty text there.
std::string textAt(const Json& obj, const char* key) {
  const Json& v = member(obj, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

// Each element goes through posEventFromJson, which raises its own errors for a malformed event.
std::vector<PosEvent> eventsArg(const Json& args, std::size_t index) {
  const Json& list = arg(args, index);
  if (!list.is_array()) throw InputError("events must be a list");
  std::vector<PosEvent> events;
  for (const Json& e : list) events.push_back(posEventFromJson(e));
  return events;
}

// {permission, deviceId, scope, expiresAt, used}, or null for a token nobody issued.
std::optional<TokenGrant> grantFrom(const Json& g) {
  if (g.is_null()) return std::nullopt;
  if (!g.is_object()) throw InputError("a grant must be an object or null");
  return TokenGrant{textAt(g, "permission"), textAt(g, "deviceId"), authScopeFromJson(member(g, "scope")),
                    intValue(member(g, "expiresAt"), "grant.expiresAt"), member(g, "used") == true};
}

// {permission, always, level, deviceId, scope, tokenGiven, grant}.
ApprovalClaim claimFrom(const Json& c) {
  if (!c.is_object()) throw InputError("a claim must be an object");
  // A missing or unknown level name falls back to Deny, so a bad name can never count as Allow in
  // judgeApproval.
  const Level level = levelFromName(textAt(c, "level")).value_or(Level::Deny);
  return {{textAt(c, "permission"), member(c, "always") == true},
          level,
          textAt(c, "deviceId"),
          authScopeFromJson(member(c, "scope")),
          member(c, "tokenGiven") == true,
          grantFrom(member(c, "grant"))};
}

const Entry APPROVAL[] = {
    {"approvalHow",
     [](const Json& a) -> Json {
       const Json& level = arg(a, 0);
       const auto known = level.is_string() ? levelFromName(level.get<std::string>()) : std::nullopt;
       // The same Deny fallback applies here, so an unknown or non-text level is reported as
       // needing a token.
       return std::string(nameOf(approvalHow(known.value_or(Level::Deny))));
     }},
    {"authScope", [](const Json& a) -> Json { return toJson(authScopeFromJson(arg(a, 0))); }},
    {"scopeOf", [](const Json& a) -> Json { return toJson(scopeOf(posEventFromJson(arg(a, 0)))); }},
    {"finalizeEvents",
     [](const Json& a) -> Json {
       const std::vector<PosEvent> events = eventsArg(a, 0);
       const Json& indexes = arg(a, 1);
       const Json& tokens = arg(a, 2);
       if (!indexes.is_array()) throw InputError("token indexes must be a list");
       if (!tokens.is_array()) throw InputError("tokens must be a list");
       std::vector<std::size_t> at;
       for (const Json& i : indexes) {
         const auto n = exactInteger(i);
         // Negative and non-whole indexes are rejected here; checking them against the number of
         // events is left to finalizeEvents.
         if (!n || *n < 0) throw InputError("a token index must be a whole number from 0");
         at.push_back(static_cast<std::size_t>(*n));
       }
       std::vector<std::string> texts;
       for (const Json& t : tokens) {
         // Empty texts are rejected as well as non-strings.
         if (!t.is_string() || t.get<std::string>().empty()) throw InputError("a token must be a text");
         texts.push_back(t.get<std::string>());
       }
       Json out = Json::array();
       for (const PosEvent& e : finalizeEvents(events, at, texts)) out.push_back(toJson(e));
       return out;
     }},
    {"approvalNeedOf",
     [](const Json& a) -> Json {
       // The facts argument is optional. Without it both flags are false, so a cancellation needs
       // no approval and a takeaway change needs only order.create.
       const Json& facts = a.size() > 1 ? a[1] : Json();
       const auto need = approvalNeedOf(posEventFromJson(arg(a, 0)),
                                        {member(facts, "lineSent") == true, member(facts, "anySent") == true});
       if (!need) return nullptr;
       return {{"permission", need->permission}, {"always", need->always}};
     }},
    {"judgeApproval",
     [](const Json& a) -> Json {
       const ApprovalVerdict v = judgeApproval(claimFrom(arg(a, 0)), intArg(a, 1));
       // refusal is null when the claim passes.
       return {{"refusal", v.refusal ? Json(*v.refusal) : Json()}, {"usesToken", v.usesToken}};
     }},
};

}  // namespace

std::span<const Entry> approvalFunctions() { return APPROVAL; }

}  // namespace kavrol::api
