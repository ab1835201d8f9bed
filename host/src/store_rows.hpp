// The rows the store keeps, as the store commands receive and answer them.
// JSON values that the store keeps whole (names, schedules, payloads, groups)
// stay JSON here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavrol/boundary/json.hpp"
#include "kavrol/floor/floor_rows.hpp"

namespace kavrol::host {

using Json = kavrol::Json;

struct MenuCategoryRow {
  std::string id;
  Json name;
  std::int64_t sortOrder = 0;
};

struct MenuItemRow {
  std::string id;
  std::string categoryId;
  Json name;
  std::int64_t price = 0;  // tiyin
  std::optional<std::int64_t> taxRateBp;
  std::optional<std::string> stationId;
  std::optional<std::int64_t> courseNo;
  bool stopped = false;
  std::optional<std::vector<std::string>> modifierGroupIds;
};

// A modifier group is kept whole; its id names the row.
struct ModifierGroupRow {
  std::string id;
  Json data;
};

struct MenuSnapshot {
  std::vector<MenuCategoryRow> categories;
  std::vector<MenuItemRow> items;
  std::vector<ModifierGroupRow> modifierGroups;
};

struct AreaRow {
  std::string id;
  Json name;
  std::int64_t sortOrder = 0;
  std::optional<Json> schedule;
};

// A table is the core's row; the store reads and writes its typed fields.
using TableRow = kavrol::TableRow;

struct Floor {
  std::vector<AreaRow> areas;
  std::vector<TableRow> tables;
};

// The event envelope; wire names are snake_case.
struct PosEvent {
  std::string id;
  std::string type;
  std::string aggregateType;
  std::string aggregateId;
  std::string occurredAt;
  Json payload;
  std::string idempotencyKey;
  std::optional<std::string> employeeId;
  std::optional<std::int64_t> deviceClockOffset;  // milliseconds
};

struct QueuedEvent {
  std::int64_t seq = 0;
  PosEvent event;
  std::int64_t attempts = 0;
};

}  // namespace kavrol::host
