// The live floor: when the hub changes areas or tables during the day, the
// floor updates without reopening, and a table deleted while its order is
// still open stays visible ("ghost"), in its old area even when that area was
// deleted too, until the order leaves.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kavrol/floor/floor_rows.hpp"
#include "kavrol/orders/order_state.hpp"

namespace kavrol {

struct LiveFloor {
  std::vector<AreaRow> areas;  // by sortOrder
  std::vector<TableRow> tables;
  std::map<std::string, TableRow> removedTables;
  std::map<std::string, AreaRow> removedAreas;
};

struct VisibleFloor {
  std::vector<AreaRow> areas;  // by sortOrder
  std::vector<TableRow> tables;
};

LiveFloor initialFloor(std::vector<AreaRow> areas, std::vector<TableRow> tables);

// The new lists; every table and area that disappeared from them is kept
// aside, and those that came back are taken out again.
LiveFloor applyFloor(const LiveFloor& previous, std::vector<AreaRow> areas, std::vector<TableRow> tables);

// The current lists, plus the removed tables an open order still lists, plus
// the removed areas of those tables when their area is gone.
VisibleFloor visibleFloor(const LiveFloor& floor, const OrderMap& orders);

}  // namespace kavrol
