/*
 * Turns one hub snapshot into an ingest plan: the converted local data, a reference copy of chosen
 * sections, role overrides and levels, terminal info, reservations, landmarks, house accounts,
 * discount options, menu extras and a sync cursor. Device credentials and card settings are
 * computed from the previous values carried in IngestContext, and the plan flags whether each
 * differs from what was given. A device row with offline_pin_allowed explicitly false removes the
 * local PIN, card and password keys and nulls the card keys. fromSnapshot must run first, since
 * the menu extras and the cursor are read back from its output.
 */
#include "kavrol/staff/snapshot_ingest.hpp"

#include "kavrol/boundary/api.hpp"
#include "kavrol/staff/snapshot_convert.hpp"
#include "kavrol/sync/hub_time.hpp"
#include "staff/snapshot_wire.hpp"

namespace kavrol::snapshot {

namespace {

const Json* tenantSettings(const Json& sections) {
  const Json* tenant = present(sections, "tenant");
  const Json* settings = tenant ? present(*tenant, "settings") : nullptr;
  // Settings that are not an object count as absent.
  return settings && settings->is_object() ? settings : nullptr;
}

const Json* setting(const Json* settings, std::string_view group, std::string_view key) {
  const Json* g = settings ? present(*settings, group) : nullptr;
  return g ? present(*g, key) : nullptr;
}

const Json* deviceRow(const Json& snapshot, const std::string& deviceId) {
  for (const Json& row : rowsOf(snapshot, "devices")) {
    // The first device row with this id is used.
    if (text(row, "id") == deviceId) return &row;
  }
  return nullptr;
}

Json previousOr(const Json& previous, const char* key, Json fallback) {
  const Json* v = present(previous, key);
  // The fallback is used only when the key is absent, so a stored null stays null.
  return v ? *v : fallback;
}

}  // namespace

Json referenceOf(const Json& snapshot) {
  Json sections = Json::object();
  for (const std::string_view name : REFERENCE_SECTIONS) {
    // Only the sections listed in REFERENCE_SECTIONS that the snapshot carries are copied.
    if (const Json* rows = present(snapshot, name)) sections[std::string(name)] = *rows;
  }
  // A missing version counts as 0, and the stream is added only as text.
  Json reference = {{"version", safeInteger(snapshot, "version").value_or(0)}, {"sections", std::move(sections)}};
  if (const auto stream = text(snapshot, "stream_id")) reference["stream"] = *stream;
  return reference;
}

Json cardSettingsFrom(const Json& previous, const Json& sections, const Json& keys) {
  const Json* settings = tenantSettings(sections);
  Json out = Json::object();
  // New keys apply only when given as an object; otherwise the previous keys, or null, remain.
  out["keys"] = keys.is_object() ? keys : previousOr(previous, "keys", Json());
  const Json* idle = setting(settings, "pos", "idle_lock_minutes");
  out["idleLockMinutes"] = idle && idle->is_number() ? *idle : previousOr(previous, "idleLockMinutes", Json());
  const Json* gaps = setting(settings, "course_timing", "gaps_min");
  out["courseGaps"] = gaps && gaps->is_object() ? *gaps : previousOr(previous, "courseGaps", Json());
  const Json* cashLimit = setting(settings, "up246_cash_limit", "enabled");
  // Each setting keeps its previous value when absent or of the wrong type; cashLimit finally
  // defaults to true.
  out["cashLimit"] = cashLimit && cashLimit->is_boolean() ? *cashLimit : previousOr(previous, "cashLimit", true);
  return out;
}

bool offlinePinWithdrawn(const Json& snapshot, const std::string& deviceId) {
  const Json* row = deviceRow(snapshot, deviceId);
  // Only an explicit false withdraws; a missing device row or flag leaves offline PIN allowed.
  return row && flag(*row, "offline_pin_allowed") == false;
}

Json credsAfterPolicy(const Json& creds, const Json& snapshot, const std::string& deviceId) {
  Json out = creds.is_object() ? creds : Json::object();
  if (offlinePinWithdrawn(snapshot, deviceId)) {
    out.erase("pinKey");
    out.erase("cardKey");
    out.erase("pwdKey");
  } else if (const auto pinKey = text(snapshot, "pin_key"); pinKey && !pinKey->empty()) {
    out["pinKey"] = *pinKey;
  }
  return out;
}

Json ingestPlan(const Json& snapshot, const IngestContext& context) {
  if (!snapshot.is_object()) throw api::InputError("snapshot must be an object");
  Json plan = Json::object();
  plan["local"] = fromSnapshot(snapshot, context.locationId, context.now);
  plan["reference"] = referenceOf(snapshot);
  plan["roleOverrides"] = rowsOf(snapshot, "role_overrides");
  const Json* roleLevels = present(snapshot, "role_levels");
  plan["roleLevels"] = roleLevels && roleLevels->is_array() ? *roleLevels : Json();
  plan["takeawayBp"] = takeawayBpOfSections(snapshot);

  const auto enrolled = text(context.creds, "deviceCode");
  plan["terminal"] = terminalFromSnapshot(snapshot, context.deviceId, enrolled);
  const Json* today = present(snapshot, "today_reservations");
  plan["reservations"] = reservationsFromSnapshot(today ? *today : Json::object());
  plan["landmarks"] = landmarksFromSnapshot(snapshot);
  plan["houseAccounts"] = houseAccountsFromSnapshot(snapshot);
  plan["discountOptionsBp"] = discountOptionsFromSnapshot(snapshot, context.now);
  plan["menuExtras"] = menuExtrasOf(snapshot, plan["local"]["menu"]["items"]);
  plan["floorRev"] = std::string(FLOOR_REV);
  // The cursor is syncSeq as decimal text; fromSnapshot already threw if it was not a non-negative
  // whole number.
  plan["cursor"] = std::to_string(plan["local"]["syncSeq"].get<std::int64_t>());

  const auto generated = text(snapshot, "generated_at");
  const auto generatedMs = generated ? parseHubTime(*generated) : std::nullopt;
  // Null when generated_at is missing or cannot be parsed.
  plan["staffSyncedAt"] = generatedMs ? Json(*generatedMs) : Json();

  const Json creds = credsAfterPolicy(context.creds, snapshot, context.deviceId);
  plan["credsChanged"] = creds != context.creds;
  plan["creds"] = creds;

  Json keys;
  if (offlinePinWithdrawn(snapshot, context.deviceId)) {
    // An empty object is used so that cardSettingsFrom takes it instead of the previous keys.
    keys = Json::object();  // replaced below by null: no keys at all
  } else if (const auto card = text(snapshot, "card_key"), pwd = text(snapshot, "pwd_key"); card && pwd) {
    keys = {{"cardKey", *card}, {"pwdKey", *pwd}};
  }
  Json card = cardSettingsFrom(context.cardSettings, snapshot, keys);
  if (keys.is_object() && keys.empty()) card["keys"] = Json();
  plan["cardChanged"] = card != context.cardSettings;
  plan["cardSettings"] = std::move(card);
  return plan;
}

}  // namespace kavrol::snapshot
