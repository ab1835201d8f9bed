// The rest of the snapshot: hall, staff, printers and stations, landmarks,
// house accounts, discount options, reservations, terminal info and the
// tenant's check settings, and the whole conversion.
#include "kavrol/staff/snapshot_convert.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "money/check_calc_json.hpp"
#include "orders/order_json.hpp"
#include "staff/snapshot_wire.hpp"

namespace kavrol::snapshot {

namespace {

// A missing key, a non-number or a non-finite number all give none.
std::optional<double> finiteNumber(const Json& row, std::string_view key) {
  const Json* v = present(row, key);
  if (!v || !v->is_number()) return std::nullopt;
  const double d = v->get<double>();
  return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// A table number as a label: texts as they are, numbers written plainly.
std::optional<std::string> labelOf(const Json& row) {
  // A text number is used as it is, otherwise an integer is written in decimal, e.g. 12 becomes
  // "12".
  if (auto t = text(row, "number")) return t;
  if (const auto n = safeInteger(row, "number")) return std::to_string(*n);
  return std::nullopt;
}

Json areasOf(const Json& sections) {
  Json out = Json::array();
  for (const Json& row : rowsOf(sections, "service_areas")) {
    const auto id = text(row, "id");
    // Rows without a text id cannot be referenced and are skipped.
    if (!id) continue;
    Json area = {{"id", *id},
                 {"name", names(row.value("name", Json()))},
                 {"sortOrder", safeInteger(row, "sort_order").value_or(0)}};
    // The schedule is copied unchanged and only when present.
    if (const Json* schedule = present(row, "schedule")) area["schedule"] = *schedule;
    copyIfPresent(row, "service_charge_bp", area, "serviceChargeBp");
    out.push_back(std::move(area));
  }
  return out;
}

Json tablesOf(const Json& sections) {
  Json out = Json::array();
  for (const Json& row : rowsOf(sections, "tables")) {
    const auto id = text(row, "id");
    const auto areaId = text(row, "area_id");
    const auto label = labelOf(row);
    // A table needs its id, its area and a label; any one missing drops the row.
    if (!id || !areaId || !label) continue;
    Json table = {
        {"id", *id}, {"label", *label}, {"areaId", *areaId}, {"joinable", flag(row, "is_joinable").value_or(true)}};
    if (const auto seats = safeInteger(row, "capacity")) table["seats"] = *seats;
    // joinGroup is always written, null when the row has none.
    table["joinGroup"] = text(row, "join_group") ? Json(*text(row, "join_group")) : Json();
    if (const auto dirty = text(row, "dirty_since")) table["dirtySince"] = *dirty;
    const auto x = safeInteger(row, "pos_x"), y = safeInteger(row, "pos_y");
    const auto w = safeInteger(row, "width"), h = safeInteger(row, "height");
    // Position and size are written only when all four are integers, so partial geometry leaves
    // the table with none.
    if (x && y && w && h) {
      table["posX"] = *x;
      table["posY"] = *y;
      table["width"] = *w;
      table["height"] = *h;
    }
    out.push_back(std::move(table));
  }
  return out;
}

}  // namespace

Json floorFromSnapshot(const Json& sections) { return {{"areas", areasOf(sections)}, {"tables", tablesOf(sections)}}; }

Json staffFromSnapshot(const Json& sections) {
  Json out = Json::array();
  for (const Json& row : rowsOf(sections, "employees")) {
    const auto id = text(row, "id");
    if (!id) continue;
    Json staff = {{"id", *id},
                  {"name", text(row, "full_name").value_or("")},
                  {"role", text(row, "role").value_or("")},
                  {"pinHash", text(row, "pin_hash") ? Json(*text(row, "pin_hash")) : Json()}};
    // roleId, roleName and isServer appear only when the row has them.
    if (const auto roleId = text(row, "role_id")) staff["roleId"] = *roleId;
    if (const auto roleName = text(row, "role_name")) staff["roleName"] = *roleName;
    if (const auto server = flag(row, "is_server")) staff["isServer"] = *server;
    Json verifiers = Json::array();
    for (const Json& v : rowsOf(row, "card_verifiers")) {
      // Only text verifiers are kept, and the key is omitted when none remain.
      if (v.is_string()) verifiers.push_back(v);
    }
    if (!verifiers.empty()) staff["cardVerifiers"] = std::move(verifiers);
    const Json* overrides = present(row, "overrides");
    // Overrides are passed on only as a non-empty object.
    if (overrides && overrides->is_object() && !overrides->empty()) staff["overrides"] = *overrides;
    out.push_back(std::move(staff));
  }
  return out;
}

Json printersFromSnapshot(const Json& sections) {
  std::set<std::string> mainPrinters;
  // A printer counts as a station printer when some prep station names it as its main printer_id;
  // a fallback printer does not count.
  for (const Json& station : rowsOf(sections, "prep_stations")) {
    if (const auto printer = text(station, "printer_id")) mainPrinters.insert(*printer);
  }
  Json out = Json::array();
  for (const Json& row : rowsOf(sections, "printers")) {
    const auto id = text(row, "id");
    if (!id) continue;
    Json printer = {{"id", *id}, {"name", text(row, "name").value_or("")}, {"station", mainPrinters.contains(*id)}};
    if (const auto status = trimmedText(row, "status")) printer["status"] = *status;
    // These keys are copied under the same names when present.
    for (const char* key : {"connection", "address", "width_mm", "codepage", "render_mode"}) {
      copyIfPresent(row, key, printer, key);
    }
    out.push_back(std::move(printer));
  }
  return out;
}

Json stationsFromSnapshot(const Json& sections) {
  Json out = Json::array();
  for (const Json& row : rowsOf(sections, "prep_stations")) {
    const auto id = text(row, "id");
    if (!id) continue;
    // Name and both printer ids are copied raw, null included, since a station may have no
    // printer.
    Json station = {{"id", *id},
                    {"name", row.value("name", Json())},
                    {"printer_id", row.value("printer_id", Json())},
                    {"fallback_printer_id", row.value("fallback_printer_id", Json())}};
    copyIfPresent(row, "output_type", station, "output_type");
    // copy_to_pass is written only when true, while auto_fallback below is written for either
    // value.
    if (flag(row, "copy_to_pass") == true) station["copy_to_pass"] = true;
    copyIfPresent(row, "sort_order", station, "sort_order");
    if (const auto fallback = flag(row, "auto_fallback")) station["auto_fallback"] = *fallback;
    out.push_back(std::move(station));
  }
  return out;
}

Json landmarksFromSnapshot(const Json& sections) {
  Json out = Json::array();
  for (const Json& row : rowsOf(sections, "hall_landmarks")) {
    const auto id = text(row, "id");
    const auto x = finiteNumber(row, "x"), y = finiteNumber(row, "y");
    const auto w = finiteNumber(row, "w"), h = finiteNumber(row, "h");
    // A landmark needs finite coordinates and a strictly positive width and height, else it is
    // dropped.
    if (!id || !x || !y || !w || !h || *w <= 0 || *h <= 0) continue;
    const auto rotation = safeInteger(row, "rotation").value_or(0);
    Json landmark = {{"id", *id},
                     {"areaId", row.value("area_id", Json())},
                     {"kind", row.value("kind", Json())},
                     {"x", row["x"]},
                     {"y", row["y"]},
                     {"w", row["w"]},
                     {"h", row["h"]},
                     {"rotation", rotation % 90 == 0 && rotation >= 0 && rotation < 360 ? rotation : 0}};
    // The label is written only when it is a non-empty text.
    if (const auto label = text(row, "label"); label && !label->empty()) landmark["label"] = *label;
    out.push_back(std::move(landmark));
  }
  return out;
}

Json houseAccountsFromSnapshot(const Json& sections) {
  Json out = Json::array();
  for (const Json& row : rowsOf(sections, "house_accounts")) {
    const auto id = text(row, "id");
    if (!id) continue;
    out.push_back({{"id", *id},
                   {"name", row.value("name", Json())},
                   {"counterparty", row.value("counterparty", Json())},
                   {"credit_limit", row.value("credit_limit", Json())}});
  }
  return out;
}

Json discountOptionsFromSnapshot(const Json& sections, std::int64_t now) {
  std::set<std::int64_t> values;
  for (const Json& row : rowsOf(sections, "discounts")) {
    // Only percent discounts on the whole check are offered.
    if (text(row, "type") != "percent" || text(row, "scope") != "check") continue;
    const Json* from = present(row, "valid_from");
    const Json* to = present(row, "valid_to");
    const auto fromMs = timeMs(row, "valid_from");
    const auto toMs = timeMs(row, "valid_to");
    // A present start must parse and be at or before now; a present end must parse and be after
    // now, so a bound that exists but cannot be read excludes the row.
    if (from && !(fromMs && *fromMs <= now)) continue;
    if (to && !(toMs && *toMs > now)) continue;
    const auto value = safeInteger(row, "value");
    // Values must be whole and between 1 and 10,000, and the set drops duplicates and sorts them.
    if (value && *value >= 1 && *value <= 10'000) values.insert(*value);
  }
  Json out = Json::array();
  if (values.empty()) return out;
  // A leading 0 is added only when some discount exists, e.g. values 1000, 500, 1000 give [0, 500,
  // 1000].
  out.push_back(0);
  for (const auto v : values) out.push_back(v);
  return out;
}

Json reservationsFromSnapshot(const Json& todayReservations) {
  Json out = Json::array();
  const Json& links = rowsOf(todayReservations, "tables");
  for (const Json& row : rowsOf(todayReservations, "reservations")) {
    const auto id = text(row, "id");
    if (!id) continue;
    // The reservation row is copied whole and only table_ids is added.
    Json reservation = row;
    Json tableIds = Json::array();
    auto add = [&tableIds](const std::string& t) {
      if (std::find(tableIds.begin(), tableIds.end(), t) == tableIds.end()) tableIds.push_back(t);
    };
    // The reservation's own table comes first, then linked tables in link order, each id only
    // once.
    if (const auto own = text(row, "table_id")) add(*own);
    for (const Json& link : links) {
      const auto table = text(link, "table_id");
      if (table && text(link, "reservation_id") == id) add(*table);
    }
    reservation["table_ids"] = std::move(tableIds);
    out.push_back(std::move(reservation));
  }
  return out;
}

Json terminalFromSnapshot(const Json& snapshot, std::string_view deviceId,
                          const std::optional<std::string>& enrolledCode) {
  const Json* device = nullptr;
  for (const Json& row : rowsOf(snapshot, "devices")) {
    // The first device row with this id is used.
    if (text(row, "id") == std::string(deviceId)) {
      device = &row;
      break;
    }
  }
  // A missing location acts as an empty object, so every location lookup below gives none.
  const Json location = present(snapshot, "location") ? snapshot["location"] : Json::object();
  auto textOrNull = [](const std::optional<std::string>& t) { return t ? Json(*t) : Json(); };
  const auto code = device ? text(*device, "code") : std::nullopt;
  // The device row's code wins over the enrolled code; either missing gives null.
  Json info = {{"code", textOrNull(code ? code : enrolledCode)},
               {"locationCode", textOrNull(text(location, "code"))},
               {"receiptPrinterId", textOrNull(device ? text(*device, "receipt_printer_id") : std::nullopt)},
               {"trainingEnabledAt", textOrNull(device ? text(*device, "training_enabled_at") : std::nullopt)}};
  const std::pair<const char*, const char*> optional[] = {
      {"address", "address"}, {"phone", "phone"}, {"tax_id", "taxId"}, {"pass_printer_id", "passPrinterId"}};
  for (const auto& [from, to] : optional) {
    // Each location field is written under its new name only when it is non-empty text.
    if (const auto t = text(location, from); t && !t->empty()) info[to] = *t;
  }
  if (const auto delivery = printDeliveryOfSections(snapshot)) info["printDelivery"] = *delivery;
  return info;
}

std::optional<std::string> printDeliveryOfSections(const Json& sections) {
  const Json* tenant = present(sections, "tenant");
  const Json* settings = tenant ? present(*tenant, "settings") : nullptr;
  // The tenant's setting wins over the location's.
  if (auto delivery = settings ? text(*settings, "print_delivery") : std::nullopt) return delivery;
  const Json* location = present(sections, "location");
  return location ? text(*location, "print_delivery") : std::nullopt;
}

CheckConfig calcOfSections(const Json& sections) {
  const Json* tenant = present(sections, "tenant");
  // A snapshot without a tenant gets KAVROL_CHECK_CONFIG, while a tenant without settings goes
  // through calcFromSettings with default settings; the two paths are distinct.
  if (!tenant) return KAVROL_CHECK_CONFIG;
  const Json* settings = present(*tenant, "settings");
  return calcFromSettings(settings ? api::tenantSettingsFrom(*settings) : TenantCalcSettings{});
}

std::int64_t takeawayBpOfSections(const Json& sections) {
  const Json* tenant = present(sections, "tenant");
  const Json* settings = tenant ? present(*tenant, "settings") : nullptr;
  if (!settings) return 0;
  const double bp = takeawayBpFrom(api::tenantSettingsFrom(*settings));
  // Anything fractional, negative or above TAKEAWAY_SERVICE_MAX_BP becomes 0, e.g. 250.5 gives 0.
  return std::trunc(bp) == bp && bp >= 0 && bp <= TAKEAWAY_SERVICE_MAX_BP ? static_cast<std::int64_t>(bp) : 0;
}

Json fromSnapshot(const Json& snapshot, std::string_view locationId, std::int64_t now) {
  const auto syncSeq = safeInteger(snapshot, "sync_seq");
  // sync_seq is the only required field; every other section may be missing and converts to empty
  // output.
  if (!syncSeq || *syncSeq < 0) throw api::InputError("snapshot: sync_seq must be a whole number");
  // The floor is built once and split into its areas and tables.
  const Json floor = floorFromSnapshot(snapshot);
  const Json* openOrders = present(snapshot, "open_orders");
  return {{"menu", menuFromSnapshot(snapshot, locationId, now)},
          {"printers", printersFromSnapshot(snapshot)},
          {"stations", stationsFromSnapshot(snapshot)},
          {"areas", floor["areas"]},
          {"tables", floor["tables"]},
          {"staff", staffFromSnapshot(snapshot)},
          {"orders", api::toJson(ordersFromSnapshot(openOrders ? *openOrders : Json::object()))},
          {"calc", api::toJson(calcOfSections(snapshot))},
          {"syncSeq", *syncSeq}};
}

}  // namespace kavrol::snapshot
