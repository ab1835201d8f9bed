/*
 * Picks the station for an ordered item within an area. A route scoped to the item itself wins.
 * Next comes a route for its category, or for the nearest ancestor category found through the
 * parent map. Failing both, the item's own station is used, as it also is when no area or no
 * routes are given.
 */
#include "kavrol/orders/routing.hpp"

#include <algorithm>

namespace kavrol {

std::optional<std::string> routedStation(const RoutedItem& item, const std::optional<std::string>& areaId,
                                         const StationRouting* routing) {
  if (!areaId || !routing || routing->routes.empty()) return item.stationId;
  const auto routeFor = [&](RouteScope scope, std::string_view id) -> const StationRoute* {
    const auto found = std::find_if(routing->routes.begin(), routing->routes.end(), [&](const StationRoute& r) {
      return r.scope == scope && r.areaId == *areaId && r.scopeId == id;
    });
    return found == routing->routes.end() ? nullptr : &*found;
  };
  if (const StationRoute* own = routeFor(RouteScope::Item, item.id)) return own->stationId;
  // Each visited category is kept here so that a cycle in the parent map ends the walk; with
  // parents A→B and B→A, the loop checks A and B and then stops.
  std::vector<std::string_view> walked;
  for (std::string_view category = item.categoryId;
       std::find(walked.begin(), walked.end(), category) == walked.end();) {
    if (const StationRoute* route = routeFor(RouteScope::Category, category)) return route->stationId;
    walked.push_back(category);
    const auto parent = routing->parents.find(std::string(category));
    if (parent == routing->parents.end()) break;
    category = parent->second;
  }
  return item.stationId;
}

}  // namespace kavrol
