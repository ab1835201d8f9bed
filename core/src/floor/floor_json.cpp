/*
 * Converts the floor's store rows, table views, live floors, menu categories and routing between
 * Json and the rule types. Each row read with rowFrom keeps its whole input in `stored`, and
 * toJson writes `stored` back, so fields the rules never read pass through unchanged. Only the
 * fields the rules can change (a category's id and parent, depth and header, the navigation flags)
 * are written over that copy. Read errors go through wire::fail with a path built as "at.key" or
 * "at[i]", such as "argument 2.table". Table views and TablesById hold pointers into rows the
 * caller keeps, so those rows must outlive them.
 */
#include "floor/floor_json.hpp"

#include "floor/floor_schema.hpp"

namespace kavrol::api {

namespace {

// Store rows carry more than the rules read: their other fields are kept, not refused.
template <class T>
T rowFrom(const Json& v, const std::string& at) {
  // Only the schema fields are typed; `stored` keeps the full input, so toJson can return the row
  // as given.
  T row = wire::readRecord<T>(v, at, false);
  row.stored = v;
  return row;
}

template <class T>
T memberOr(const Json& obj, const char* key, T fallback, const std::string& at) {
  // A missing or null member gives the fallback. Otherwise readValue writes over the fallback copy
  // and fails on a wrong type with the path "at.key".
  const auto found = obj.find(key);
  if (found == obj.end() || found->is_null()) return fallback;
  wire::readValue(*found, fallback, at + "." + key);
  return fallback;
}

}  // namespace

AreaRow areaRowFrom(const Json& v, const std::string& at) {
  AreaRow area = rowFrom<AreaRow>(v, at);
  // The schedule is read by its own reader and only when present; an area without one keeps the
  // default schedule.
  if (const auto schedule = v.find("schedule"); schedule != v.end()) area.schedule = scheduleFrom(*schedule);
  return area;
}

TableRow tableRowFrom(const Json& v, const std::string& at) { return rowFrom<TableRow>(v, at); }

// These write back the row as it was given, so a change made to a typed field after reading does
// not show in the output.
Json toJson(const AreaRow& area) { return area.stored; }

Json toJson(const TableRow& table) { return table.stored; }

TableView tableViewFrom(const Json& v, const std::string& at, TableRow& row) {
  if (!v.is_object()) wire::fail(at, "a table view");
  const auto table = v.find("table");
  // A table view must carry its table, and a null table counts as missing.
  if (table == v.end() || table->is_null()) wire::fail(at + ".table", "given");
  // The row is stored in the caller's `row`, and the view points at it, so the view is valid only
  // while that storage lives and is not moved.
  row = tableRowFrom(*table, at + ".table");
  TableView view;
  view.table = &row;
  // An absent or null orderId leaves the view without an order, which means the table is free in
  // canJoin and canMoveTo.
  if (const auto order = v.find("orderId"); order != v.end() && !order->is_null()) {
    wire::readValue(*order, view.orderId.emplace(), at + ".orderId");
  }
  return view;
}

Json toJson(const TableView& view) {
  // The four fields always present come first; each optional field below is left out when empty
  // rather than written as null.
  Json out{{"table", view.table->stored},
           {"state", nameOf(view.state)},
           {"group", view.group},
           {"secondary", view.secondary}};
  if (view.orderId) out["orderId"] = *view.orderId;
  if (view.amount) out["amount"] = *view.amount;
  if (view.damaged) out["damaged"] = *view.damaged;
  if (view.openedMinutes) out["openedMinutes"] = *view.openedMinutes;
  if (view.guests) out["guests"] = *view.guests;
  if (view.serverId) out["serverId"] = *view.serverId;
  if (view.phase) out["phase"] = nameOf(*view.phase);
  return out;
}

TablesById tablesByIdFrom(const Json& v, const std::string& at, std::vector<TableRow>& rows) {
  // Either shape is accepted. For a list, items() yields the index as text, so paths read like
  // "argument 3[0]", and for an object like "argument 3.t1".
  if (!v.is_array() && !v.is_object()) wire::fail(at, "a list of tables or an object of tables by id");
  // Clearing first makes `rows` hold only this argument's tables. tablesById runs only after every
  // push_back, so its pointers do not dangle.
  rows.clear();
  rows.reserve(v.size());
  for (const auto& [key, row] : v.items())
    rows.push_back(tableRowFrom(row, at + (v.is_array() ? "[" + key + "]" : "." + key)));
  return tablesById(rows);
}

namespace {

template <class Row>
std::vector<Row> rowsFrom(const Json& v, const char* key, const std::string& at,
                          Row (*read)(const Json&, const std::string&)) {
  // The key is required and must hold a list; null counts as missing. Each element is named
  // "at.key[i]" in errors.
  const std::string here = at + "." + key;
  const auto found = v.find(key);
  if (found == v.end() || found->is_null()) wire::fail(here, "given");
  if (!found->is_array()) wire::fail(here, "a list");
  std::vector<Row> rows;
  for (std::size_t i = 0; i < found->size(); ++i)
    rows.push_back(read((*found)[i], here + "[" + std::to_string(i) + "]"));
  return rows;
}

template <class Row>
std::map<std::string, Row> removedFrom(const Json& v, const char* key, const std::string& at,
                                       Row (*read)(const Json&, const std::string&)) {
  // Removed rows are keyed by the object's own keys, which are taken as the ids here, not by each
  // row's id field.
  const std::string here = at + "." + key;
  const auto found = v.find(key);
  if (found == v.end() || found->is_null()) wire::fail(here, "given");
  if (!found->is_object()) wire::fail(here, "an object of rows by id");
  std::map<std::string, Row> rows;
  for (const auto& [id, row] : found->items()) rows.emplace(id, read(row, here + "." + id));
  return rows;
}

template <class Row>
Json rowsJson(const std::vector<Row>& rows) {
  Json out = Json::array();
  for (const Row& row : rows) out.push_back(row.stored);
  return out;
}

template <class Row>
Json removedJson(const std::map<std::string, Row>& rows) {
  Json out = Json::object();
  for (const auto& [id, row] : rows) out[id] = row.stored;
  return out;
}

}  // namespace

LiveFloor liveFloorFrom(const Json& v, const std::string& at) {
  // All four keys are required, so a floor from initialFloor, written out with toJson, always
  // reads back.
  if (!v.is_object()) wire::fail(at, "a live floor");
  return {rowsFrom(v, "areas", at, areaRowFrom), rowsFrom(v, "tables", at, tableRowFrom),
          removedFrom(v, "removedTables", at, tableRowFrom), removedFrom(v, "removedAreas", at, areaRowFrom)};
}

Json toJson(const LiveFloor& floor) {
  // The removed maps are written as objects by id, which is the shape removedFrom reads back.
  return {{"areas", rowsJson(floor.areas)},
          {"tables", rowsJson(floor.tables)},
          {"removedTables", removedJson(floor.removedTables)},
          {"removedAreas", removedJson(floor.removedAreas)}};
}

Json toJson(const VisibleFloor& floor) {
  return {{"areas", rowsJson(floor.areas)}, {"tables", rowsJson(floor.tables)}};
}

MenuCategory menuCategoryFrom(const Json& v, const std::string& at) { return rowFrom<MenuCategory>(v, at); }

CategoryPlace categoryPlaceFrom(const Json& v, const std::string& at) {
  // A place is not a store row: it keeps no `stored` copy and gives just its id and optional
  // parent.
  return wire::readRecord<CategoryPlace>(v, at, false);
}

ShownCategory shownCategoryFrom(const Json& v, const std::string& at) {
  ShownCategory shown{menuCategoryFrom(v, at)};
  // Depth is clamped to 0..1,000,000 before the cast to int, so -5 reads as 0 and 5,000,000,000 as
  // 1,000,000 without overflow.
  shown.depth = static_cast<int>(std::clamp<std::int64_t>(memberOr<std::int64_t>(v, "depth", 0, at), 0, 1'000'000));
  shown.header = memberOr(v, "header", false, at);
  // Taking depth and header out of the stored copy keeps toJson(MenuCategory) from echoing stale
  // values; toJson(ShownCategory) writes the current ones.
  shown.category.stored.erase("depth");
  shown.category.stored.erase("header");
  return shown;
}

Json toJson(const MenuCategory& category) {
  Json out = category.stored;
  // The id and parent are written over the stored copy because applyCategoryLayout can change the
  // parent and navCategories builds chip ids.
  out["id"] = category.id;
  if (category.parentId) {
    out["parentId"] = *category.parentId;
  } else {
    // Without a parent, any parentId left in the stored row is removed, so the output never names
    // a parent the rules dropped.
    out.erase("parentId");
  }
  return out;
}

Json toJson(const ShownCategory& shown) {
  Json out = toJson(shown.category);
  out["depth"] = shown.depth;
  out["header"] = shown.header;
  return out;
}

Json toJson(const NavCategory& nav) {
  Json out = toJson(nav.shown);
  for (const char* key : {"hasChildren", "count", "open"}) out.erase(key);
  out["hasChildren"] = nav.hasChildren;
  out["count"] = nav.count;
  out["open"] = nav.open;
  return out;
}

std::string itemCategoryFrom(const Json& v, const std::string& at) {
  if (!v.is_object()) wire::fail(at, "an object");
  const auto found = v.find("categoryId");
  // The categoryId key is required even though the rest of the item row is ignored; readValue then
  // requires it to be text.
  if (found == v.end()) wire::fail(at + ".categoryId", "given");
  std::string id;
  wire::readValue(*found, id, at + ".categoryId");
  return id;
}

RoutedItem routedItemFrom(const Json& v, const std::string& at) { return wire::readRecord<RoutedItem>(v, at, false); }

StationRouting stationRoutingFrom(const Json& v, const std::string& at) {
  if (!v.is_object()) wire::fail(at, "an object");
  StationRouting routing;
  // A missing or null routes member gives no routes rather than an error.
  routing.routes = memberOr(v, "routes", std::vector<StationRoute>{}, at);
  if (const auto parents = v.find("parents"); parents != v.end() && !parents->is_null()) {
    if (!parents->is_object()) wire::fail(at + ".parents", "an object");
    for (const auto& [child, parent] : parents->items()) {
      // A category without a parent may be listed with null.
      if (!parent.is_null()) wire::readValue(parent, routing.parents[child], at + ".parents." + child);
    }
  }
  return routing;
}

Json eventsJson(const std::vector<PosEvent>& events) {
  Json out = Json::array();
  for (const PosEvent& e : events) out.push_back(toJson(e));
  return out;
}

OrderNumbers orderNumbersFrom(const Json& v, const std::string& at) { return wire::readRecord<OrderNumbers>(v, at); }

Json toJson(const OrderNumbers& numbers) { return wire::writeValue(numbers); }

}  // namespace kavrol::api
