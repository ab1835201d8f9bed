// Device link, snapshot and staff sign-in functions at the JSON boundary: the
// snapshot conversion and its ingest plan, the PIN and card checks with their
// lock state, and the staff session rules. The page keeps the verifier's
// state (staff, key, lock, freshness) and hands it in on every call.
#include <cmath>

#include "kavrol/boundary/api.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/staff/pin_rules.hpp"
#include "kavrol/staff/snapshot_convert.hpp"
#include "kavrol/staff/snapshot_ingest.hpp"
#include "kavrol/staff/staff_session.hpp"
#include "orders/order_json.hpp"
#include "staff/snapshot_wire.hpp"

namespace kavrol::api {

namespace {

// Indexed by the PinOutcome value both ways (outcomeArg and the results below), so the order must
// follow that enum's.
const char* const PIN_OUTCOMES[] = {"ok", "wrong", "blocked", "offline", "stale"};
// Indexed by the card outcome value, so the order must follow that enum's.
const char* const CARD_OUTCOMES[] = {"unknown", "locked", "offline"};

// Errors carry a path, for example "argument 1.staff[].role must be a text".
std::string textMember(const Json& o, const char* key, const std::string& at) {
  const auto it = o.find(key);
  if (it == o.end() || !it->is_string()) throw InputError(at + "." + key + " must be a text");
  return it->get<std::string>();
}

// Absent and null read the same; any other non-string throws.
std::optional<std::string> optionalTextMember(const Json& o, const char* key, const std::string& at) {
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw InputError(at + "." + key + " must be a text or null");
  return it->get<std::string>();
}

// Infinite and NaN numbers are rejected along with non-numbers.
std::optional<double> optionalNumberMember(const Json& o, const char* key, const std::string& at) {
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return std::nullopt;
  if (!it->is_number() || !std::isfinite(it->get<double>()))
    throw InputError(at + "." + key + " must be a number or null");
  return it->get<double>();
}

// A time in milliseconds, whole ones counted: within what the page's numbers
// hold exactly.
std::optional<std::int64_t> optionalTimeMember(const Json& o, const char* key, const std::string& at) {
  const auto t = optionalNumberMember(o, key, at);
  if (!t) return std::nullopt;
  if (!(std::fabs(*t) <= static_cast<double>(SAFE_INTEGER_MAX))) {
    throw InputError(at + "." + key + " must be a time in milliseconds");
  }
  return static_cast<std::int64_t>(*t);
}

// Errors are named by argName for the argument's position.
const Json& objectArg(const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_object()) throw InputError(argName(index) + " must be an object");
  return v;
}

// Same check as objectArg, with a message that names sections.
const Json& sectionsArg(const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_object()) throw InputError(argName(index) + " must be an object of sections");
  return v;
}

// Non-string arguments throw; empty text passes.
std::string textArg(const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_string()) throw InputError(argName(index) + " must be a text");
  return v.get<std::string>();
}

// ---- The verifier's state ----------------------------------------------------

struct VerifierState {
  const Json* staffRows = nullptr;
  // staff[i] is built from (*staffRows)[i] in the same order, which lets staffIndex from checkPin
  // or checkCard index staffRows.
  std::vector<StaffKey> staff;
  std::optional<std::string> pinKey;
  PinLockState lock;
  StaffFreshness freshness;
};

// "staff" is required and each row needs a text role; lock and freshness are optional, and if
// missing or not objects they keep their defaults.
VerifierState verifierArg(const Json& args, std::size_t index) {
  const Json& v = objectArg(args, index);
  const std::string at = argName(index);
  VerifierState state;
  const auto staff = v.find("staff");
  if (staff == v.end() || !staff->is_array()) throw InputError(at + ".staff must be a list");
  state.staffRows = &*staff;
  for (const Json& row : *staff) {
    if (!row.is_object()) throw InputError(at + ".staff must hold staff rows");
    // pinHash may be null or absent for staff without a PIN.
    StaffKey key{textMember(row, "role", at + ".staff[]"), optionalTextMember(row, "pinHash", at + ".staff[]"), {}};
    // Non-string card verifiers are dropped rather than rejected.
    for (const Json& verifier : snapshot::rowsOf(row, "cardVerifiers")) {
      if (verifier.is_string()) key.cardVerifiers.push_back(verifier.get<std::string>());
    }
    state.staff.push_back(std::move(key));
  }
  state.pinKey = optionalTextMember(v, "pinKey", at);
  if (const auto lock = v.find("lock"); lock != v.end() && lock->is_object()) {
    // Missing or null failures and blockedUntil read as 0, but a non-number there throws.
    state.lock = restoreLock(optionalNumberMember(*lock, "failures", at + ".lock").value_or(0),
                             optionalNumberMember(*lock, "blockedUntil", at + ".lock").value_or(0));
  }
  if (const auto fresh = v.find("freshness"); fresh != v.end() && fresh->is_object()) {
    if (const auto synced = optionalTimeMember(*fresh, "syncedAt", at + ".freshness")) {
      state.freshness.syncedAt = *synced;
    }
    // Left unset when absent or null.
    state.freshness.monotonicStamp = optionalNumberMember(*fresh, "monotonicStamp", at + ".freshness");
  }
  return state;
}

// "now" is required; hubNow defaults to now, and monotonicNow may stay unset.
PinClock clockArg(const Json& args, std::size_t index) {
  const Json& v = objectArg(args, index);
  const std::string at = argName(index);
  const auto now = optionalTimeMember(v, "now", at);
  if (!now) throw InputError(at + ".now must be a time in milliseconds");
  return {*now, optionalTimeMember(v, "hubNow", at).value_or(*now), optionalNumberMember(v, "monotonicNow", at)};
}

Json lockJson(const PinLockState& lock) { return {{"failures", lock.failures}, {"blockedUntil", lock.blockedUntil}}; }

// ---- Sessions ------------------------------------------------------------------

const char* const HELP_MODES[] = {"inherit", "on", "off"};

// help is written only when the session has it, with the mode named by its index into HELP_MODES.
Json sessionJson(const StaffSession& s) {
  Json out = {{"employeeId", s.employeeId},
              {"accessToken", s.accessToken},
              {"refreshToken", s.refreshToken},
              {"expiresAt", s.expiresAt}};
  if (s.help) {
    out["help"] = {{"enabled", s.help->enabled},
                   {"default", s.help->byDefault},
                   {"mode", HELP_MODES[static_cast<int>(s.help->mode)]}};
  }
  return out;
}

// A stored session, or none when absent or damaged.
std::optional<StaffSession> sessionArg(const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_object()) return std::nullopt;
  const auto text = [&v](const char* key) { return snapshot::text(v, key); };
  const auto expires = snapshot::safeInteger(v, "expiresAt");
  if (!text("employeeId") || !text("accessToken") || !text("refreshToken") || !expires) return std::nullopt;
  return StaffSession{*text("employeeId"), *text("accessToken"), *text("refreshToken"), *expires, std::nullopt};
}

// Accepts 0 through 999, so 0 can stand for no answer alongside real HTTP statuses.
int statusArg(const Json& args, std::size_t index) {
  const auto status = intArg(args, index);
  if (status < 0 || status > 999) throw InputError(argName(index) + " must be an HTTP status or 0");
  return static_cast<int>(status);
}

// A missing or non-text code becomes empty text and never throws.
std::string codeArg(const Json& args, std::size_t index) {
  return index < args.size() && args[index].is_string() ? args[index].get<std::string>() : std::string();
}

// The position of the matched name is the enum value; an unknown name throws.
PinOutcome outcomeArg(const Json& args, std::size_t index) {
  const std::string name = textArg(args, index);
  for (std::size_t i = 0; i < std::size(PIN_OUTCOMES); ++i) {
    if (name == PIN_OUTCOMES[i]) return static_cast<PinOutcome>(i);
  }
  throw InputError(argName(index) + " must be a PIN outcome");
}

const Entry DEVICE[] = {
    // Snapshot conversion.
    {"names", [](const Json& a) -> Json { return snapshot::names(arg(a, 0)); }},
    {"referenceSections",
     [](const Json&) -> Json {
       Json out = Json::array();
       for (const auto name : snapshot::REFERENCE_SECTIONS) out.push_back(std::string(name));
       return out;
     }},
    {"fromSnapshot",
     [](const Json& a) -> Json { return snapshot::fromSnapshot(objectArg(a, 0), textArg(a, 1), intArg(a, 2)); }},
    {"menuFromSnapshot",
     [](const Json& a) -> Json { return snapshot::menuFromSnapshot(sectionsArg(a, 0), textArg(a, 1), intArg(a, 2)); }},
    {"listPrice",
     [](const Json& a) -> Json {
       return snapshot::listPrice(sectionsArg(a, 0), textArg(a, 1), textArg(a, 2), intArg(a, 3));
     }},
    {"menuExtrasOf", [](const Json& a) -> Json { return snapshot::menuExtrasOf(sectionsArg(a, 0), arg(a, 1)); }},
    {"floorFromSnapshot", [](const Json& a) -> Json { return snapshot::floorFromSnapshot(sectionsArg(a, 0)); }},
    {"staffFromSnapshot", [](const Json& a) -> Json { return snapshot::staffFromSnapshot(sectionsArg(a, 0)); }},
    {"printersFromSnapshot", [](const Json& a) -> Json { return snapshot::printersFromSnapshot(sectionsArg(a, 0)); }},
    {"stationsFromSnapshot", [](const Json& a) -> Json { return snapshot::stationsFromSnapshot(sectionsArg(a, 0)); }},
    {"landmarksFromSnapshot", [](const Json& a) -> Json { return snapshot::landmarksFromSnapshot(sectionsArg(a, 0)); }},
    {"houseAccountsFromSnapshot",
     [](const Json& a) -> Json { return snapshot::houseAccountsFromSnapshot(sectionsArg(a, 0)); }},
    {"discountOptionsFromSnapshot",
     [](const Json& a) -> Json { return snapshot::discountOptionsFromSnapshot(sectionsArg(a, 0), intArg(a, 1)); }},
    {"reservationsFromSnapshot", [](const Json& a) -> Json { return snapshot::reservationsFromSnapshot(arg(a, 0)); }},
    {"ordersFromSnapshot", [](const Json& a) -> Json { return toJson(snapshot::ordersFromSnapshot(arg(a, 0))); }},
    {"terminalFromSnapshot",
     [](const Json& a) -> Json {
       // The third argument is optional: any non-string passes nullopt.
       const Json& code = arg(a, 2);
       return snapshot::terminalFromSnapshot(objectArg(a, 0), textArg(a, 1),
                                             code.is_string() ? std::optional(code.get<std::string>()) : std::nullopt);
     }},
    {"calcOfSections", [](const Json& a) -> Json { return toJson(snapshot::calcOfSections(sectionsArg(a, 0))); }},
    {"takeawayBpOfSections", [](const Json& a) -> Json { return snapshot::takeawayBpOfSections(sectionsArg(a, 0)); }},
    {"printDeliveryOfSections",
     [](const Json& a) -> Json {
       const auto delivery = snapshot::printDeliveryOfSections(sectionsArg(a, 0));
       return delivery ? Json(*delivery) : Json();
     }},
    {"cardSettingsFrom",
     [](const Json& a) -> Json { return snapshot::cardSettingsFrom(arg(a, 0), sectionsArg(a, 1), arg(a, 2)); }},
    {"snapshotIngestPlan",
     [](const Json& a) -> Json {
       const Json& c = objectArg(a, 1);
       // locationId and deviceId are required texts; a missing now is read as null and handed to
       // intValue. creds defaults to an empty object and cardSettings to null.
       snapshot::IngestContext context{textMember(c, "locationId", "argument 2"),
                                       textMember(c, "deviceId", "argument 2"),
                                       intValue(c.value("now", Json()), "argument 2.now"),
                                       c.value("creds", Json::object()), c.value("cardSettings", Json())};
       return snapshot::ingestPlan(objectArg(a, 0), context);
     }},

    // PIN and card checks.
    {"pinHash",
     [](const Json& a) -> Json {
       // pinHash may give no hash, which is returned as null.
       const auto hash = pinHash(textArg(a, 0), textArg(a, 1));
       return hash ? Json(*hash) : Json();
     }},
    {"cardVerifier", [](const Json& a) -> Json { return cardVerifier(textArg(a, 0)); }},
    {"restorePinLock",
     [](const Json& a) -> Json {
       // More lenient than verifierArg: a missing or non-numeric failures or blockedUntil reads as
       // 0 here instead of throwing.
       const Json& v = arg(a, 0);
       const auto number = [&v](const char* key) {
         const Json* m = snapshot::present(v, key);
         return m && m->is_number() ? m->get<double>() : 0.0;
       };
       return lockJson(restoreLock(number("failures"), number("blockedUntil")));
     }},
    {"checkPin",
     [](const Json& a) -> Json {
       // Argument order is verifier state, PIN text, then clock.
       const VerifierState s = verifierArg(a, 0);
       const PinCheck c = checkPin(s.staff, s.pinKey, s.lock, s.freshness, clockArg(a, 2), textArg(a, 1));
       Json out = {
           {"outcome", PIN_OUTCOMES[static_cast<int>(c.outcome)]}, {"lock", lockJson(c.lock)}, {"persist", c.persist}};
       // The returned staff entry is the caller's original row, not the parsed key.
       if (c.staffIndex) out["staff"] = (*s.staffRows)[*c.staffIndex];
       if (c.blockedUntil) out["blockedUntil"] = *c.blockedUntil;
       return out;
     }},
    {"checkCard",
     [](const Json& a) -> Json {
       const VerifierState s = verifierArg(a, 0);
       const CardCheck c = checkCard(s.staff, s.freshness, clockArg(a, 2), textArg(a, 1));
       // Unlike checkPin, "staff" is always present and is null when no card matched.
       return {{"staff", c.staffIndex ? (*s.staffRows)[*c.staffIndex] : Json()}, {"stale", c.stale}};
     }},
    {"hubOnly", [](const Json& a) -> Json { return hubOnly(arg(a, 0).get<bool>(), arg(a, 1).get<bool>()); }},
    {"askHubAfter",
     [](const Json& a) -> Json { return askHubAfter(outcomeArg(a, 0), arg(a, 1).get<bool>(), arg(a, 2).get<bool>()); }},
    {"hubAnswerStands", [](const Json& a) -> Json { return hubAnswerStands(outcomeArg(a, 0)); }},
    {"signInClosed",
     [](const Json& a) -> Json {
       const Json& offset = arg(a, 1);
       // A null offset passes nullopt; otherwise it must be a whole number for intValue.
       const auto reason = signInClosed(arg(a, 0).get<bool>(),
                                        offset.is_null() ? std::nullopt : std::optional(intValue(offset, "argument 2")),
                                        arg(a, 2).get<bool>(), arg(a, 3).get<bool>());
       return reason ? Json(std::string(*reason)) : Json();
     }},
    {"onlinePinRefusal",
     [](const Json& a) -> Json {
       // The outcome is named through PIN_OUTCOMES, so it must be a PinOutcome value.
       const OnlineRefusal r = onlinePinRefusal(statusArg(a, 0), codeArg(a, 1));
       return {{"outcome", PIN_OUTCOMES[static_cast<int>(r.outcome)]}, {"revoked", r.revoked}};
     }},
    {"onlineCardRefusal",
     [](const Json& a) -> Json {
       // The outcome is named through CARD_OUTCOMES by its index.
       const OnlineCardRefusal r = onlineCardRefusal(statusArg(a, 0), codeArg(a, 1));
       return {{"outcome", CARD_OUTCOMES[static_cast<int>(r.outcome)]}, {"revoked", r.revoked}};
     }},

    // Staff sessions.
    {"sessionFromAnswer",
     [](const Json& a) -> Json {
       // An answer sessionFromAnswer cannot use gives null.
       const auto s = sessionFromAnswer(arg(a, 0), intArg(a, 1));
       return s ? sessionJson(*s) : Json();
     }},
    {"pushToken",
     [](const Json& a) -> Json {
       // A missing or damaged stored session reaches pushToken as none rather than as an error.
       const PushToken t = pushToken(sessionArg(a, 0), intArg(a, 1));
       return {{"token", t.token ? Json(*t.token) : Json()}, {"refresh", t.refresh}};
     }},
    {"sessionFor",
     [](const Json& a) -> Json {
       // Gives null when sessionFor returns no token.
       const auto token = sessionFor(sessionArg(a, 0), textArg(a, 1), intArg(a, 2));
       return token ? Json(*token) : Json();
     }},
    {"refreshVerdict",
     [](const Json& a) -> Json {
       // Indexed by the verdict's value, so the order must follow that enum's.
       static const char* const NAMES[] = {"revoke", "clear", "keep"};
       return NAMES[static_cast<int>(refreshVerdict(statusArg(a, 0), codeArg(a, 1)))];
     }},
    {"signInFailure",
     [](const Json& a) -> Json {
       // Indexed by the failure's value, so the order must follow that enum's.
       static const char* const NAMES[] = {"no-hub", "clock-skew", "revoked", "other"};
       return NAMES[static_cast<int>(signInFailure(statusArg(a, 0), codeArg(a, 1)))];
     }},
};

}  // namespace

std::span<const Entry> deviceFunctions() { return DEVICE; }

// Hands the PIN and session limits to the page under their constant names.
Json pinConstants() {
  return {{"PIN_LENGTH", PIN_LENGTH},
          {"PIN_MAX_DIGITS", PIN_MAX_DIGITS},
          {"MAX_FAILURES", MAX_FAILURES},
          {"BLOCK_MS", BLOCK_MS},
          {"HUB_BLOCK_MS", HUB_BLOCK_MS},
          {"OFFLINE_CASHIER_TTL_MS", OFFLINE_CASHIER_TTL_MS},
          {"SESSION_REFRESH_AHEAD_MS", SESSION_REFRESH_AHEAD_MS}};
}

}  // namespace kavrol::api
