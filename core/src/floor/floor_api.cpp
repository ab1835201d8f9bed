// Floor functions at the JSON boundary: table states, joining and moving, the
// live floor, table order, opening hours, the plan turn and the category
// layout. Hall and menu rows and order states keep the store's camelCase
// shape; a refusal is its word ("same", "busy", ...), null when allowed.
#include "boundary/event_args.hpp"
#include "events/wire_schema.hpp"
#include "floor/floor_json.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/floor/plan_turn.hpp"
#include "kavrol/floor/stop_groups.hpp"
#include "kavrol/floor/table_actions.hpp"
#include "kavrol/floor/table_number.hpp"
#include "kavrol/sync/hub_time.hpp"
#include "kavrol/text/utc_time.hpp"
#include "orders/order_json.hpp"

namespace kavrol::api {

namespace {

int signOf(int v) { return (v > 0) - (v < 0); }

// [area, weekday "sun".."sat", minute of the day 0..1439]
Json hours(const Json& a) {
  const AreaRow area = areaRowFrom(arg(a, 0), "argument 1");
  Weekday day{};
  wire::readValue(arg(a, 1), day, "argument 2");
  const std::int64_t minute = intArg(a, 2);
  if (minute < 0 || minute >= MINUTES_PER_DAY) throw InputError("argument 3 must be a minute of the day, 0..1439");
  const AreaHours h = areaHours(area.schedule, day, static_cast<int>(minute));
  Json out{{"open", h.open}};
  if (h.opensAt) out["opensAt"] = *h.opensAt;
  return out;
}

template <class T>
Json listJson(const std::vector<T>& list) {
  Json out = Json::array();
  for (const T& item : list) out.push_back(toJson(item));
  return out;
}

// ---- Stop groups: rows as the hub sends them ----

StopPreset presetArg(const Json& a, std::size_t index) {
  // Only these three exact, case-sensitive words are accepted; any other text is an InputError
  // that names the argument.
  const std::string name = textArg(a, index);
  if (name == "today") return StopPreset::Today;
  if (name == "hours2") return StopPreset::Hours2;
  if (name == "manual") return StopPreset::Manual;
  throw InputError(argName(index) + " must be \"today\", \"hours2\" or \"manual\"");
}

// A time the hub sent, or none when it sent none or one that does not read.
std::optional<std::int64_t> hubTimeIn(const Json& row, const char* key) {
  // A missing key or a value that is not text gives none without calling parseHubTime.
  const auto it = row.find(key);
  if (it == row.end() || !it->is_string()) return std::nullopt;
  return parseHubTime(it->get<std::string>());
}

// [preset, now ms, business day end (text or null)] → {"known", "until"}.
Json stopUntilJson(const Json& a) {
  // Any non-text business day end (null, a number, an object) counts as not known, the same as a
  // missing one.
  const Json& end = arg(a, 2);
  const auto dayEnd = end.is_string() ? parseHubTime(end.get<std::string>()) : std::nullopt;
  const StopUntil until = stopUntil(presetArg(a, 0), intArg(a, 1), dayEnd);
  // "until" is null when stopUntil found no end time, so the caller can tell "no end" apart from a
  // time.
  return {{"known", until.dayEndKnown}, {"until", until.untilMs ? Json(formatUtcMs(*until.untilMs)) : Json()}};
}

// A name as a text, or by language: the language's, else Uzbek, else the first.
std::string labelIn(const Json& name, const std::string& lang) {
  // The lookup order is text as it stands, then `lang`, then "uz", then the first member in the
  // object's own iteration order. For example {"en": "Soup"} with lang "en" gives "Soup".
  if (name.is_string()) return name.get<std::string>();
  // Neither text nor a non-empty object (null, a number, {}) gives an empty label rather than an
  // error.
  if (!name.is_object() || name.empty()) return "";
  for (const std::string& key : {lang, std::string("uz")}) {
    if (const auto it = name.find(key); it != name.end() && it->is_string()) return it->get<std::string>();
  }
  // The object is known to be non-empty here, so begin() has a member; a non-text first member
  // still gives "".
  const auto first = name.begin();
  return first->is_string() ? first->get<std::string>() : "";
}

// Refusing a non-object here lets the callers use find and value on the group without checking its
// type again.
const Json& groupArg(const Json& a, std::size_t index) {
  const Json& group = arg(a, index);
  if (!group.is_object()) throw InputError(argName(index) + " must be an object");
  return group;
}

// The names of the group's dishes a stop would add: those not stopped yet.
Json willStopJson(const Json& a) {
  const Json& group = groupArg(a, 0);
  const std::string lang = textArg(a, 1);
  Json names = Json::array();
  const auto items = group.find("items");
  // A group with no "items", or with "items" that is not a list, has nothing to stop, so the
  // answer is an empty list.
  if (items == group.end() || !items->is_array()) return names;
  for (const Json& item : *items) {
    // Items that are not objects are skipped, as are items already marked stopped, so only dishes
    // a stop would newly add are named.
    if (!item.is_object() || item.value("stopped", false) == true) continue;
    names.push_back(labelIn(item.value("name", Json()), lang));
  }
  return names;
}

// These three helpers read whole list arguments through listArg, which names a bad element by its
// path.
std::vector<MenuCategory> categoriesArg(const Json& a, std::size_t index) {
  return listArg<MenuCategory>(a, index, menuCategoryFrom);
}

std::vector<ShownCategory> shownArg(const Json& a, std::size_t index) {
  return listArg<ShownCategory>(a, index, shownCategoryFrom);
}

std::vector<std::string> itemCategoriesArg(const Json& a, std::size_t index) {
  return listArg<std::string>(a, index, itemCategoryFrom);
}

Json layout(const Json& a) {
  std::optional<std::vector<CategoryPlace>> places;
  // When argument 2 is not given, `places` stays empty and applyCategoryLayout hands the
  // categories back unchanged.
  if (given(a, 1)) places = listArg<CategoryPlace>(a, 1, categoryPlaceFrom);
  return listJson(applyCategoryLayout(categoriesArg(a, 0), places));
}

Json active(const Json& a) {
  const auto chosen = activeCategoryOf(shownArg(a, 0), optionalText(a, 1));
  // No category to pick is answered as null, not as an empty text.
  return chosen ? Json(*chosen) : Json();
}

Json refusalOrNull(const std::optional<JoinRefusal>& refusal) {
  // The refusal goes out as its word from nameOf, and the allowed case as null.
  return refusal ? Json(std::string(nameOf(*refusal))) : Json();
}

std::vector<TableRow> tablesArg(const Json& a, std::size_t index) { return listArg<TableRow>(a, index, tableRowFrom); }
std::vector<AreaRow> areasArg(const Json& a, std::size_t index) { return listArg<AreaRow>(a, index, areaRowFrom); }
OrderMap ordersArg(const Json& a, std::size_t index) { return orderMapFrom(arg(a, index), argName(index)); }

// [tables, {order id: OrderState}, now]
Json view(const Json& a) {
  // The tables are held in a local vector because the views floorView returns point at these rows;
  // they must outlive the toJson calls below.
  const std::vector<TableRow> tables = tablesArg(a, 0);
  const OrderMap orders = ordersArg(a, 1);
  Json out = Json::object();
  // The answer is an object keyed by table id, one entry per table row.
  for (const auto& [id, v] : floorView(tables, orders, timeArg(a, 2))) out[id] = toJson(v);
  return out;
}

// The leading arguments of the table functions: [order, target table view,
// tables (only when `withTables`), ...]. The view points into `targetRow`.
struct TableArgs {
  // The copy operations are deleted because `target.table` points into `targetRow` and `tables`
  // points into `rows`; a copy would keep pointers into the original object.
  TableArgs(const Json& a, bool withTables) : order(stateArg(a, 0)) {
    target = tableViewFrom(arg(a, 1), argName(1), targetRow);
    // Without tables, `tables` stays empty and the context argument follows the view directly,
    // which is why moveOrderTo reads it at index 2 and joinTable at index 3.
    if (withTables) tables = tablesByIdFrom(arg(a, 2), argName(2), rows);
  }
  TableArgs(const TableArgs&) = delete;
  TableArgs& operator=(const TableArgs&) = delete;

  OrderState order;
  TableRow targetRow;
  TableView target;
  std::vector<TableRow> rows;
  TablesById tables;
};

Json stepOrNull(const std::optional<TableStep>& step) {
  // No step means the action changed nothing, and that is answered as null.
  if (!step) return nullptr;
  // A step is answered as the new order state together with the events it produced, in order.
  return {{"state", toJson(step->state)}, {"events", eventsJson(step->events)}};
}

// Each entry pairs an exported function name with its handler; floorFunctions hands the whole
// table out as a span.
const Entry FLOOR[] = {
    {"joinTable",
     [](const Json& a) -> Json {
       const TableArgs t(a, true);
       return stepOrNull(joinTable(t.order, t.target, t.tables, contextArg(a, 3)));
     }},
    {"moveOrderTo",
     [](const Json& a) -> Json {
       const TableArgs t(a, false);
       return stepOrNull(moveOrderTo(t.order, t.target, contextArg(a, 2)));
     }},
    {"detachTable",
     [](const Json& a) -> Json {
       // Detaching needs only the table id, not a table view, so it does not use TableArgs.
       const OrderState order = stateArg(a, 0);
       const std::string tableId = textArg(a, 1);
       return stepOrNull(detachTable(order, tableId, contextArg(a, 2)));
     }},
    {"floorView", view},
    {"canJoin",
     [](const Json& a) -> Json {
       const TableArgs t(a, true);
       return refusalOrNull(canJoin(t.order, t.target, t.tables));
     }},
    {"canMoveTo",
     [](const Json& a) -> Json {
       const TableArgs t(a, false);
       return refusalOrNull(canMoveTo(t.order, t.target));
     }},
    {"initialFloor", [](const Json& a) -> Json { return toJson(initialFloor(areasArg(a, 0), tablesArg(a, 1))); }},
    {"applyFloor",
     [](const Json& a) -> Json {
       // The previous live floor comes first so that applyFloor can carry its removed rows over to
       // the new one.
       const LiveFloor previous = liveFloorFrom(arg(a, 0), argName(0));
       return toJson(applyFloor(previous, areasArg(a, 1), tablesArg(a, 2)));
     }},
    {"visibleFloor",
     [](const Json& a) -> Json { return toJson(visibleFloor(liveFloorFrom(arg(a, 0), argName(0)), ordersArg(a, 1))); }},
    {"compareTableNumber",
     [](const Json& a) -> Json { return signOf(compareTableNumber(textArg(a, 0), textArg(a, 1))); }},
    {"areaHours", hours},
    {"planTurnKey", [](const Json& a) -> Json { return planTurnKey(textArg(a, 0)); }},
    {"planTurnOf",
     [](const Json& a) -> Json {
       // Whatever the storage held: only one of the four turns counts.
       const Json& stored = arg(a, 0);
       // A stored value that is not text (null, a number) is passed on as none.
       return std::string(
           nameOf(planTurnOf(stored.is_string() ? std::optional(stored.get<std::string>()) : std::nullopt)));
     }},
    {"applyCategoryLayout", layout},
    {"orderCategories", [](const Json& a) -> Json { return listJson(orderCategories(categoriesArg(a, 0))); }},
    {"visibleCategories",
     [](const Json& a) -> Json { return listJson(visibleCategories(categoriesArg(a, 0), itemCategoriesArg(a, 1))); }},
    {"activeCategoryOf", active},
    {"categoryScope", [](const Json& a) -> Json { return categoryScope(categoriesArg(a, 0), textArg(a, 1)); }},
    {"navCategories",
     [](const Json& a) -> Json {
       return listJson(navCategories(shownArg(a, 0), textArg(a, 1), itemCategoriesArg(a, 2)));
     }},
    {"ownId", [](const Json& a) -> Json { return ownId(textArg(a, 0)); }},
    {"isOwnId", [](const Json& a) -> Json { return isOwnId(textArg(a, 0)); }},
    {"unOwn", [](const Json& a) -> Json { return unOwn(textArg(a, 0)); }},
    {"untilOf", stopUntilJson},
    {"labelOf", [](const Json& a) -> Json { return labelIn(arg(a, 0), textArg(a, 1)); }},
    {"groupStopped",
     [](const Json& a) -> Json {
       const Json& group = groupArg(a, 0);
       // Here the hub's own snake_case "stopped_until" is read, unlike the camelCase store rows;
       // only a boolean true counts as stopped.
       return groupStoppedAt(group.value("stopped", false) == true, hubTimeIn(group, "stopped_until"), intArg(a, 1));
     }},
    {"willStopOf", willStopJson},
};

}  // namespace

// The span covers the static FLOOR table, so it stays valid for the whole run.
std::span<const Entry> floorFunctions() { return FLOOR; }

}  // namespace kavrol::api
