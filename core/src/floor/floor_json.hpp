// The hall, menu and routing shapes of the floor and course functions at the
// JSON boundary, in the store's camelCase shape. Rows are read for the fields
// the rules need and otherwise kept as given; a missing or mistyped field the
// rules need is an InputError naming its path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kavrol/boundary/api.hpp"
#include "kavrol/floor/floor_rows.hpp"
#include "kavrol/floor/floor_state.hpp"
#include "kavrol/floor/live_floor.hpp"
#include "kavrol/floor/menu_categories.hpp"
#include "kavrol/orders/order_number.hpp"
#include "kavrol/orders/routing.hpp"
#include "orders/order_json.hpp"

namespace kavrol::api {

// Argument `index` (0-based) read as a list of `read(element, path)`.
template <class T>
std::vector<T> listArg(const Json& args, std::size_t index, T (*read)(const Json&, const std::string&)) {
  const Json& list = arg(args, index);
  const std::string at = "argument " + std::to_string(index + 1);
  if (!list.is_array()) throw InputError(at + " must be a list");
  std::vector<T> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(read(list[i], at + "[" + std::to_string(i) + "]"));
  return out;
}

AreaRow areaRowFrom(const Json& v, const std::string& at);
TableRow tableRowFrom(const Json& v, const std::string& at);
Json toJson(const AreaRow& area);
Json toJson(const TableRow& table);

// A tile's view as floorView answers it. The view points at `row`, which the
// caller keeps: {table: row, orderId?, ...}; only the table and the order are read.
TableView tableViewFrom(const Json& v, const std::string& at, TableRow& row);
Json toJson(const TableView& view);

// Tables as a list of rows or as an object of rows by id, into `rows`.
TablesById tablesByIdFrom(const Json& v, const std::string& at, std::vector<TableRow>& rows);

LiveFloor liveFloorFrom(const Json& v, const std::string& at);
Json toJson(const LiveFloor& floor);
Json toJson(const VisibleFloor& floor);

MenuCategory menuCategoryFrom(const Json& v, const std::string& at);
CategoryPlace categoryPlaceFrom(const Json& v, const std::string& at);
ShownCategory shownCategoryFrom(const Json& v, const std::string& at);
Json toJson(const MenuCategory& category);
Json toJson(const ShownCategory& shown);
Json toJson(const NavCategory& nav);

// The category id of each dish (menu item rows: only `categoryId` is read).
std::string itemCategoryFrom(const Json& v, const std::string& at);

// A dish as routing reads it, from a menu item row (`id`, `categoryId`,
// `stationId`).
RoutedItem routedItemFrom(const Json& v, const std::string& at);
// {routes: [{scope, scopeId, areaId, stationId}], parents: {category: parent}}.
StationRouting stationRoutingFrom(const Json& v, const std::string& at);

// Events in their wire form, in order.
Json eventsJson(const std::vector<PosEvent>& events);

OrderNumbers orderNumbersFrom(const Json& v, const std::string& at);
Json toJson(const OrderNumbers& numbers);

}  // namespace kavrol::api
