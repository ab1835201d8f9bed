/*
 * Keeps the live floor: the current areas and tables, plus rows that have since been removed from
 * the store. applyFloor compares each new load with the previous floor, so removed rows are set
 * aside and rows that come back are dropped from the removed sets. visibleFloor then adds back
 * removed tables still listed on an open order, along with their removed areas, so those orders
 * stay on the plan.
 */
#include "kavrol/floor/live_floor.hpp"

#include <algorithm>
#include <unordered_set>

namespace kavrol {

namespace {

// Stable, so areas with an equal sortOrder keep the order they arrived in.
void sortAreas(std::vector<AreaRow>& areas) {
  std::stable_sort(areas.begin(), areas.end(),
                   [](const AreaRow& a, const AreaRow& b) { return a.sortOrder < b.sortOrder; });
}

// Rows of `before` missing from `now` join `removed`; rows back in `now` leave it.
template <class Row>
std::map<std::string, Row> setAside(std::map<std::string, Row> removed, const std::vector<Row>& before,
                                    const std::vector<Row>& now) {
  std::unordered_set<std::string_view> present;
  for (const Row& row : now) present.insert(row.id);
  for (const Row& row : before) {
    if (!present.contains(row.id)) removed.insert_or_assign(row.id, row);
  }
  for (const Row& row : now) removed.erase(row.id);
  return removed;
}

}  // namespace

LiveFloor initialFloor(std::vector<AreaRow> areas, std::vector<TableRow> tables) {
  sortAreas(areas);
  return {std::move(areas), std::move(tables), {}, {}};
}

LiveFloor applyFloor(const LiveFloor& previous, std::vector<AreaRow> areas, std::vector<TableRow> tables) {
  sortAreas(areas);
  auto removedTables = setAside(previous.removedTables, previous.tables, tables);
  auto removedAreas = setAside(previous.removedAreas, previous.areas, areas);
  return {std::move(areas), std::move(tables), std::move(removedTables), std::move(removedAreas)};
}

VisibleFloor visibleFloor(const LiveFloor& floor, const OrderMap& orders) {
  VisibleFloor visible{floor.areas, floor.tables};
  // With nothing removed, the visible floor is the live floor as it is.
  if (floor.removedTables.empty()) return visible;
  std::unordered_set<std::string_view> listed;
  for (const auto& [id, order] : orders) listed.insert(order.tableIds.begin(), order.tableIds.end());
  std::unordered_set<std::string_view> areaIds;
  for (const AreaRow& area : floor.areas) areaIds.insert(area.id);
  bool areasAdded = false;
  for (const auto& [id, table] : floor.removedTables) {
    // Only removed tables that some order still lists come back.
    if (!listed.contains(id)) continue;
    visible.tables.push_back(table);
    const auto oldArea = floor.removedAreas.find(table.areaId);
    // An area comes back only if it is missing from the current areas and is remembered as
    // removed; a table whose area was never recorded comes back without it.
    if (!areaIds.contains(table.areaId) && oldArea != floor.removedAreas.end()) {
      visible.areas.push_back(oldArea->second);
      areaIds.insert(oldArea->second.id);
      areasAdded = true;
    }
  }
  // Sorting again only when an area was added keeps the sortOrder order across old and current
  // areas.
  if (areasAdded) sortAreas(visible.areas);
  return visible;
}

}  // namespace kavrol
