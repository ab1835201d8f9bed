// The sync rules at the JSON boundary: reading hub answers, the push's
// decisions (failures, back-off, what leaves the queue, the rejected journal
// and archive, notices) and the hub link's (pulled events, paging, the cycle,
// failures, the reference delta). Failures travel as
// {"kind": "offline" | "api" | "no-server" | "no-session" | "other",
//  "status"?, "code"?, "message"?}.
#include "kavrol/boundary/api.hpp"
#include "kavrol/sync/app_version.hpp"
#include "kavrol/sync/hub_failure.hpp"
#include "kavrol/sync/link_rules.hpp"
#include "kavrol/sync/push_rules.hpp"
#include "kavrol/sync/rejected_archive.hpp"
#include "kavrol/sync/sync_notices.hpp"
#include "orders/order_json.hpp"

namespace kavrol::api {

namespace {

// Throws InputError naming the argument when it is not JSON text. The returned reference points
// into args, so it is valid only while args lives.
const std::string& textOf(const Json& args, std::size_t i) {
  const Json& v = arg(args, i);
  if (!v.is_string()) throw InputError(argName(i) + " must be a text");
  return v.get_ref<const std::string&>();
}

// An argument that given() reports absent yields none, but a present one must still be text: a
// number there throws instead of counting as missing.
std::optional<std::string> optionalTextOf(const Json& args, std::size_t i) {
  if (!given(args, i)) return std::nullopt;
  return textOf(args, i);
}

// Same check as textOf, for arrays; the reference again points into args.
const Json& listArg(const Json& args, std::size_t i) {
  const Json& v = arg(args, i);
  if (!v.is_array()) throw InputError(argName(i) + " must be a list");
  return v;
}

// Copies every element into an owned vector, for rules that take vectors or spans of Json.
std::vector<Json> jsonList(const Json& args, std::size_t i) {
  const Json& v = listArg(args, i);
  return {v.begin(), v.end()};
}

// An absent argument yields none. Present text that enumFrom does not recognise throws, so an
// unknown name is never treated as absent.
template <class E>
std::optional<E> optionalEnumArg(const Json& args, std::size_t i) {
  if (!given(args, i)) return std::nullopt;
  const auto value = enumFrom<E>(textOf(args, i));
  if (!value) throw InputError(argName(i) + " is not a known value");
  return value;
}

template <class E>
Json nameOrNull(const std::optional<E>& value) {
  // The reverse of optionalEnumArg: none becomes JSON null, a value becomes its name.
  return value ? Json(std::string(nameOf(*value))) : Json();
}

// Reads the failure shape from the file header, and kind must name a known FailureKind. status
// starts at 0 and is replaced only when present and not null. code and message are taken only when
// they are strings, so a wrongly typed one is ignored rather than rejected.
HubFailure failureArg(const Json& args, std::size_t i) {
  const Json& v = arg(args, i);
  const std::string what = argName(i);
  if (!v.is_object() || !v.contains("kind") || !v["kind"].is_string()) throw InputError(what + " must be a failure");
  const auto kind = enumFrom<FailureKind>(v["kind"].get<std::string>());
  if (!kind) throw InputError(what + ": unknown failure kind");
  HubFailure f{*kind, 0, {}, {}};
  if (v.contains("status") && !v["status"].is_null()) f.status = intValue(v["status"], what + ".status");
  if (v.contains("code") && v["code"].is_string()) f.code = v["code"].get<std::string>();
  if (v.contains("message") && v["message"].is_string()) f.message = v["message"].get<std::string>();
  return f;
}

Json rejectedJson(const RejectedEvent& r) {
  // permission is added only when set, so a reader must treat a missing key as none.
  Json out = {{"id", r.id}, {"code", r.code}, {"message", r.message}};
  if (r.permission) out["permission"] = *r.permission;
  return out;
}

Json noticeJson(const SyncNotice& n) { return {{"id", n.id}, {"code", n.code}, {"details", n.details}}; }

// Lists of records read leniently: the entries that do not read are dropped.
std::vector<RejectedEvent> rejectionsArg(const Json& args, std::size_t i) {
  // Wraps the list in a push answer with an empty accepted list. The rejected entries then go
  // through pushAnswerFrom's own reading, which drops entries that do not read instead of
  // throwing.
  return pushAnswerFrom({{"accepted", Json::array()}, {"rejected", listArg(args, i)}}).rejected;
}

std::vector<SyncNotice> noticesArg(const Json& args, std::size_t i) {
  // The same wrapping for notices, with empty accepted and rejected lists.
  return pushAnswerFrom({{"accepted", Json::array()}, {"rejected", Json::array()}, {"notices", listArg(args, i)}})
      .notices;
}

template <class T, std::optional<T> (*read)(const Json&)>
std::vector<T> storedList(const Json& args, std::size_t i) {
  std::vector<T> out;
  for (const Json& v : listArg(args, i)) {
    if (auto item = read(v)) out.push_back(std::move(*item));
  }
  return out;
}

template <class T>
Json listJson(const std::vector<T>& items) {
  Json out = Json::array();
  for (const T& item : items) out.push_back(toJson(item));
  return out;
}

// none becomes JSON null.
Json optionalJson(const std::optional<std::string>& v) { return v ? Json(*v) : Json(); }

Json effectsJson(const NoticeEffects& e) {
  // Messages come out in a fixed order: one reopened message holding all reopened items, one
  // pendingFired count when above zero, one refundSplit per split, one stationRouted message
  // holding all routes, then one orderNumber message per change. Grouped kinds are left out when
  // empty, so no effects give an empty list. The possibly rerouted base map and its changed flag
  // travel alongside.
  Json messages = Json::array();
  if (!e.reopened.empty()) {
    Json items = Json::array();
    for (const auto& r : e.reopened)
      items.push_back({{"orderNumber", optionalJson(r.orderNumber)}, {"name", optionalJson(r.name)}});
    messages.push_back({{"kind", "reopened"}, {"items", items}});
  }
  if (e.pendingFired > 0) messages.push_back({{"kind", "pendingFired"}, {"count", e.pendingFired}});
  for (const auto& split : e.refundSplits) {
    Json parts = Json::array();
    for (const auto& p : split.parts) parts.push_back({{"tenderType", p.tenderType}, {"amount", p.amount}});
    messages.push_back({{"kind", "refundSplit"}, {"refundId", split.refundId}, {"parts", parts}});
  }
  if (!e.stationRouted.empty()) {
    Json routes = Json::array();
    for (const auto& r : e.stationRouted) routes.push_back({{"lineId", r.lineId}, {"to", r.to}});
    messages.push_back({{"kind", "stationRouted"}, {"routes", routes}});
  }
  for (const auto& n : e.orderNumbers) {
    messages.push_back({{"kind", "orderNumber"}, {"orderId", n.orderId}, {"orderNumber", n.orderNumber}});
  }
  return {{"messages", messages}, {"base", toJson(e.base)}, {"baseChanged", e.baseChanged}};
}

Json syncFailureJson(const SyncFailure& f) {
  // step, status, code and detail are written only when set; syncFailureArg reads the same shape
  // back.
  Json out = {{"kind", std::string(nameOf(f.kind))}};
  if (f.step) out["step"] = *f.step;
  if (f.status) out["status"] = *f.status;
  if (f.code) out["code"] = *f.code;
  if (f.detail) out["detail"] = *f.detail;
  return out;
}

SyncFailure syncFailureArg(const Json& args, std::size_t i) {
  // Reads what syncFailureJson writes. kind must name a known SyncFailureKind, string members are
  // kept only when they are strings, and status is read as an integer unless it is null.
  const Json& v = arg(args, i);
  if (!v.is_object() || !v.contains("kind") || !v["kind"].is_string())
    throw InputError(argName(i) + " must be a sync failure");
  const auto kind = enumFrom<SyncFailureKind>(v["kind"].get<std::string>());
  if (!kind) throw InputError(argName(i) + ": unknown sync failure kind");
  SyncFailure f;
  f.kind = *kind;
  const auto member = [&](const char* key) -> std::optional<std::string> {
    return v.contains(key) && v[key].is_string() ? std::optional(v[key].get<std::string>()) : std::nullopt;
  };
  f.step = member("step");
  f.code = member("code");
  f.detail = member("detail");
  if (v.contains("status") && !v["status"].is_null()) f.status = intValue(v["status"], argName(i) + ".status");
  return f;
}

// The sync entry points by name. Each handler takes the positional argument list, answers JSON and
// throws InputError when an argument has the wrong shape.
const Entry SYNC[] = {
    {"classifyAnswer",
     [](const Json& a) -> Json {
       // Takes an integer status and two texts. Ok carries the value and Offline only its kind.
       // Every other kind is reported as an api failure with status, code, message, and details
       // when present.
       const HubAnswer answer = classifyAnswer(intArg(a, 0), textOf(a, 1), textOf(a, 2));
       if (answer.kind == AnswerKind::Ok) return {{"kind", "ok"}, {"value", answer.value}};
       if (answer.kind == AnswerKind::Offline) return {{"kind", "offline"}};
       Json out = {{"kind", "api"},
                   {"status", answer.error.status},
                   {"code", answer.error.code},
                   {"message", answer.error.message}};
       if (answer.error.details) out["details"] = *answer.error.details;
       return out;
     }},
    {"describeCause",
     [](const Json& a) -> Json {
       std::vector<CauseLevel> chain;
       // Each level must be an object. A missing or non-string name or message becomes empty text,
       // and jsonSyntax counts only when it is the boolean true.
       for (const Json& level : listArg(a, 0)) {
         if (!level.is_object()) throw InputError("argument 1 must be a list of {name, message, jsonSyntax}");
         const auto member = [&](const char* key) {
           return level.contains(key) && level[key].is_string() ? level[key].get<std::string>() : std::string();
         };
         chain.push_back(
             {member("name"), member("message"),
              level.contains("jsonSyntax") && level["jsonSyntax"].is_boolean() && level["jsonSyntax"].get<bool>()});
       }
       return describeCause(chain);
     }},
    {"worthRetrying", [](const Json& a) -> Json { return worthRetrying(failureArg(a, 0)); }},
    {"backoffMs",
     [](const Json& a) -> Json {
       const auto wait = backoffMs(intArg(a, 0));
       // No wait from backoffMs becomes JSON null.
       return wait ? Json(*wait) : Json();
     }},
    {"pushFailure",
     [](const Json& a) -> Json {
       const PushFailureStep step = pushFailure(failureArg(a, 0), intArg(a, 1), optionalEnumArg<PushSkip>(a, 2));
       // LOGS is indexed by step.log's integer value: 0 gives null, 1 gives "stuck" and 2 gives
       // "warn".
       static constexpr const char* LOGS[] = {nullptr, "stuck", "warn"};
       const char* log = LOGS[static_cast<int>(step.log)];
       return {{"skipped", std::string(nameOf(step.skipped))},
               {"failures", step.failures},
               {"waitMs", step.waitMs ? Json(*step.waitMs) : Json()},
               {"block", nameOrNull(step.block)},
               {"log", log ? Json(log) : Json()}};
     }},
    {"planPush",
     [](const Json& a) -> Json {
       // pushAnswerFrom reads the hub answer. Every batch event needs a string id, and an
       // aggregate_type that is missing or not text becomes empty text. The reply gives accepted
       // and rejected as counts, with the plan's id lists beside them.
       const PushAnswer answer = pushAnswerFrom(arg(a, 0));
       std::vector<BatchEvent> batch;
       for (const Json& e : listArg(a, 1)) {
         if (!e.is_object() || !e.contains("id") || !e["id"].is_string())
           throw InputError("argument 2 must be a list of events");
         const auto type = e.find("aggregate_type");
         batch.push_back(
             {e["id"].get<std::string>(), type != e.end() && type->is_string() ? type->get<std::string>() : ""});
       }
       const PushPlan plan = planPush(answer, batch);
       Json finals = Json::array(), notices = Json::array();
       for (const auto& r : plan.finalRejections) finals.push_back(rejectedJson(r));
       for (const auto& n : answer.notices) notices.push_back(noticeJson(n));
       return {{"accepted", answer.accepted.size()},
               {"rejected", answer.rejected.size()},
               {"finalRejections", finals},
               {"ackIds", plan.ackIds},
               {"heldIds", plan.heldIds},
               {"keptIds", plan.keptIds},
               {"notices", notices},
               {"serverSeq", answer.serverSeq ? Json(*answer.serverSeq) : Json()},
               {"serverTime", optionalJson(answer.serverTime)}};
     }},
    {"recordRejections",
     [](const Json& a) -> Json {
       // The stored archive and the rejections are both read leniently. Argument 3 passes through
       // as raw JSON, and argument 4 must be text.
       const auto archive = storedList<ArchivedRejection, archivedRejectionFrom>(a, 0);
       const RecordedRejections recorded = recordRejections(archive, rejectionsArg(a, 1), jsonList(a, 2), textOf(a, 3));
       return {{"archive", listJson(recorded.archive)}, {"items", listJson(recorded.items)}};
     }},
    {"appendJournal",
     [](const Json& a) -> Json {
       // Both journals are read leniently, so stored entries that do not read vanish from the
       // result.
       return listJson(appendJournal(storedList<RejectedItem, rejectedItemFrom>(a, 0),
                                     storedList<RejectedItem, rejectedItemFrom>(a, 1)));
     }},
    {"acknowledgeArchive",
     [](const Json& a) -> Json {
       // The stored archive is read leniently before acknowledgeArchive sees it.
       const AckedArchive acked = acknowledgeArchive(storedList<ArchivedRejection, archivedRejectionFrom>(a, 0));
       return {{"archive", listJson(acked.archive)}, {"changed", acked.changed}};
     }},
    {"loadRejections",
     [](const Json& a) -> Json {
       // Both arguments are optional texts; absent ones reach loadRejections as none.
       const LoadedRejections loaded = loadRejections(optionalTextOf(a, 0), optionalTextOf(a, 1));
       return {{"journal", listJson(loaded.journal)}, {"archive", listJson(loaded.archive)}};
     }},
    {"noticeEffects",
     [](const Json& a) -> Json {
       // The order map in argument 3 is optional and is empty when absent.
       const OrderMap base = given(a, 2) ? orderMapFrom(a[2], "argument 3") : OrderMap{};
       return effectsJson(noticeEffects(noticesArg(a, 0), jsonList(a, 1), base));
     }},
    {"pullPage",
     [](const Json& a) -> Json {
       // The cursor is optional, but when given it must be an integer.
       const std::optional<std::int64_t> cursor = given(a, 1) ? std::optional(intArg(a, 1)) : std::nullopt;
       const PullPage page = pullPageFrom(arg(a, 0), cursor);
       return {{"events", page.events}, {"nextSeq", page.nextSeq}, {"hasMore", page.hasMore}};
     }},
    {"pulledEvents",
     [](const Json& a) -> Json {
       // Argument 2 must be text. The reply converts both event lists and passes reopened through
       // as pulledEvents reports it.
       const PulledEvents pulled = pulledEvents(jsonList(a, 0), textOf(a, 1));
       Json events = Json::array(), foreign = Json::array();
       for (const auto& e : pulled.events) events.push_back(toJson(e));
       for (const auto& e : pulled.foreign) foreign.push_back(toJson(e));
       return {{"events", events}, {"foreign", foreign}, {"reopened", pulled.reopened}};
     }},
    {"cyclePlan",
     [](const Json& a) -> Json {
       // stale must be a JSON boolean; strings and numbers are rejected, not coerced.
       const Json& stale = arg(a, 1);
       if (!stale.is_boolean()) throw InputError("argument 2 must be true or false");
       const CyclePlan plan = cyclePlan(intArg(a, 0), stale.get<bool>());
       return {{"delta", plan.delta}, {"snapshot", plan.snapshot}};
     }},
    {"floorStale",
     [](const Json& a) -> Json {
       const Json& hasCursor = arg(a, 1);
       // hasCursor must likewise be a real boolean, while the first argument may be absent.
       if (!hasCursor.is_boolean()) throw InputError("argument 2 must be true or false");
       return floorStale(optionalTextOf(a, 0), hasCursor.get<bool>());
     }},
    {"blockedAfterPush",
     [](const Json& a) -> Json {
       // Both inputs are optional enum names. An unknown name throws, and a none result becomes
       // null.
       return nameOrNull(blockedAfterPush(optionalEnumArg<BlockReason>(a, 0), optionalEnumArg<PushSkip>(a, 1)));
     }},
    {"linkFailure",
     [](const Json& a) -> Json {
       const LinkFailureEffect e = linkFailure(failureArg(a, 0));
       return {{"offline", e.offline},
               {"clockSkew", e.clockSkew},
               {"revoke", e.revoke},
               {"unknownDevice", e.unknownDevice},
               {"resync", e.resync}};
     }},
    {"syncFailureOf",
     [](const Json& a) -> Json {
       return syncFailureJson(syncFailureOf(failureArg(a, 0), textOf(a, 1), optionalTextOf(a, 2)));
     }},
    {"failureLine", [](const Json& a) -> Json { return failureLine(syncFailureArg(a, 0)); }},
    {"mergeReference",
     [](const Json& a) -> Json {
       // Reference data that referenceFrom cannot read throws here, while readReference answers
       // null instead.
       const auto reference = referenceFrom(arg(a, 0));
       if (!reference) throw InputError("argument 1 must be reference data with a version");
       const ReferenceDelta delta = mergeReference(*reference, arg(a, 1));
       return {{"reference", toJson(delta.reference)}, {"changed", delta.changed}, {"write", delta.write}};
     }},
    {"isNewer", [](const Json& a) -> Json { return isNewer(textOf(a, 0), textOf(a, 1)); }},
    {"readReference",
     [](const Json& a) -> Json {
       // A non-string argument answers null instead of throwing.
       const Json& raw = arg(a, 0);
       if (!raw.is_string()) return nullptr;
       // With exceptions turned off, malformed text parses to a discarded value instead of
       // throwing. What referenceFrom answers for that value decides between a reference and null.
       const auto reference = referenceFrom(Json::parse(raw.get<std::string>(), nullptr, false));
       return reference ? toJson(*reference) : Json();
     }},
};

}  // namespace

// A view over the static table, valid for the program's lifetime.
std::span<const Entry> syncFunctions() { return SYNC; }

// Exposes the push rule constants under fixed names, so the JSON side reads the same values the
// rules use.
Json pushConstants() {
  return {{"BATCH_MAX", PUSH_BATCH_MAX},
          {"STUCK_AFTER", STUCK_AFTER},
          {"BACKOFF_BASE_MS", BACKOFF_BASE_MS},
          {"BACKOFF_MAX_MS", BACKOFF_MAX_MS},
          {"MAX_REJECTED", MAX_REJECTED},
          {"ARCHIVE_MAX", ARCHIVE_MAX},
          {"TRANSIENT_REJECTIONS", TRANSIENT_REJECTIONS},
          {"HELD_CODES", HELD_CODES}};
}

Json linkConstants() {
  // The same for the hub link and snapshot constants.
  return {{"LINK_INTERVAL_MS", LINK_INTERVAL_MS},
          {"PULL_LIMIT", PULL_LIMIT},
          {"PULL_AGGREGATE_TYPES", PULL_AGGREGATE_TYPES},
          {"FLOOR_REV", snapshot::FLOOR_REV},
          {"REFERENCE_SECTIONS", snapshot::REFERENCE_SECTIONS}};
}

}  // namespace kavrol::api
