// Station routing: which kitchen station prepares a dish can depend on the
// area of the table (the first floor's kitchen, the second floor's kitchen).
// The routes are cached with the menu, so routing works offline; the hub stays
// the arbiter and may route a line elsewhere (notice STATION_ROUTED).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kavrol/boundary/enum_names.hpp"

namespace kavrol {

enum class RouteScope { Item, Category };

template <>
struct EnumNames<RouteScope> {
  static constexpr std::array<std::string_view, 2> names = {"item", "category"};
};

struct StationRoute {
  RouteScope scope = RouteScope::Item;
  std::string scopeId;  // a dish or a category
  std::string areaId;
  std::string stationId;
};

struct StationRouting {
  std::vector<StationRoute> routes;
  std::unordered_map<std::string, std::string> parents;  // category id → parent category id
};

// What routing reads of a dish.
struct RoutedItem {
  std::string id;
  std::string categoryId;
  std::optional<std::string> stationId;  // the dish's own default station
};

// The hub's order of rules: without an area (takeaway, no table) or without
// routes, the dish's own station; else a route of this area for exactly this
// dish; else the first route of this area for its category or the nearest of
// its ancestors (a category met twice ends the walk, so broken data cannot
// loop); else the dish's own station.
std::optional<std::string> routedStation(const RoutedItem& item, const std::optional<std::string>& areaId,
                                         const StationRouting* routing);

}  // namespace kavrol
