/*
 * Converts between JSON values and the row structs the store saves, in both directions. The
 * fromJson functions read each element through JsonFields under a location string built with
 * elementOf, so a bad field throws with its path. The toJson functions write the same field names
 * back and leave out optional fields that are absent. Menu and floor use camelCase keys, while
 * events keep the snake_case keys of the queue columns.
 */
#include "store_json.hpp"

namespace kavrol::host {

namespace {

template <typename Row, typename Read>
std::vector<Row> rowsFrom(const Json& value, const std::string& where, Read read) {
  // A value that is not an array throws BadArguments naming the location and the JSON type found;
  // element i is read under elementOf(where, i).
  if (!value.is_array()) throw BadArguments(where, std::string("expected an array, got ") + value.type_name());
  std::vector<Row> rows;
  rows.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) rows.push_back(read(JsonFields(value[i], elementOf(where, i))));
  return rows;
}

// Optional fields whose value is absent are left out of the answer.
template <typename T>
void putOptional(Json& out, const char* key, const std::optional<T>& value) {
  // Example: an item without courseNo gets no courseNo key at all, rather than a null.
  if (value) out[key] = *value;
}

MenuCategoryRow categoryFrom(const JsonFields& f) {
  // name is kept as a raw JSON value, which the store saves as JSON text.
  return {.id = f.string("id"), .name = f.value("name"), .sortOrder = f.integer("sortOrder")};
}

MenuItemRow itemFrom(const JsonFields& f) {
  MenuItemRow row{
      .id = f.string("id"),
      .categoryId = f.string("categoryId"),
      .name = f.value("name"),
      .price = f.integer("price"),
      .taxRateBp = f.optionalInteger("taxRateBp"),
      .stationId = f.optionalString("stationId"),
      .courseNo = f.optionalInteger("courseNo"),
      .stopped = f.optionalBoolean("stopped").value_or(false),
      .modifierGroupIds = std::nullopt,
  };
  // modifierGroupIds is read only when present, and stringsFrom checks it under the field's own
  // location.
  if (auto ids = f.optionalValue("modifierGroupIds"))
    row.modifierGroupIds = stringsFrom(*ids, f.where("modifierGroupIds"));
  return row;
}

AreaRow areaFrom(const JsonFields& f) {
  return {.id = f.string("id"),
          .name = f.value("name"),
          .sortOrder = f.integer("sortOrder"),
          .schedule = f.optionalValue("schedule")};
}

TableRow tableFrom(const JsonFields& f) {
  return {.id = f.string("id"),
          .label = f.string("label"),
          .areaId = f.string("areaId"),
          .seats = f.optionalInteger("seats"),
          .joinable = f.boolean("joinable"),
          .joinGroup = f.optionalString("joinGroup"),
          .dirtySince = f.optionalString("dirtySince"),
          .posX = f.optionalInteger("posX"),
          .posY = f.optionalInteger("posY"),
          .width = f.optionalInteger("width"),
          .height = f.optionalInteger("height")};
}

PosEvent eventFrom(const JsonFields& f) {
  // Event keys are snake_case, matching the event_queue columns and queuedEventsToJson.
  return {.id = f.string("id"),
          .type = f.string("type"),
          .aggregateType = f.string("aggregate_type"),
          .aggregateId = f.string("aggregate_id"),
          .occurredAt = f.string("occurred_at"),
          .payload = f.value("payload"),
          .idempotencyKey = f.string("idempotency_key"),
          .employeeId = f.optionalString("employee_id"),
          .deviceClockOffset = f.optionalInteger("device_clock_offset")};
}

}  // namespace

MenuSnapshot menuFromJson(const Json& value, const std::string& where) {
  const JsonFields f(value, where);
  MenuSnapshot menu;
  menu.categories = rowsFrom<MenuCategoryRow>(f.array("categories"), f.where("categories"), categoryFrom);
  menu.items = rowsFrom<MenuItemRow>(f.array("items"), f.where("items"), itemFrom);
  const Json& groups = f.array("modifierGroups");
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const JsonFields g(groups[i], elementOf(f.where("modifierGroups"), i));
    // Only the id is checked; the whole group object is kept as data, which saveMenu stores and
    // loadMenu reads the id back from.
    menu.modifierGroups.push_back({.id = g.string("id"), .data = groups[i]});
  }
  return menu;
}

Json menuToJson(const MenuSnapshot& menu) {
  Json categories = Json::array();
  for (const auto& c : menu.categories)
    categories.push_back({{"id", c.id}, {"name", c.name}, {"sortOrder", c.sortOrder}});
  Json items = Json::array();
  for (const auto& i : menu.items) {
    // Fields in the order of the stored columns.
    Json out = {{"id", i.id}, {"categoryId", i.categoryId}, {"name", i.name}, {"price", i.price}};
    putOptional(out, "taxRateBp", i.taxRateBp);
    putOptional(out, "stationId", i.stationId);
    putOptional(out, "courseNo", i.courseNo);
    // stopped is always written, unlike the optional fields around it.
    out["stopped"] = i.stopped;
    putOptional(out, "modifierGroupIds", i.modifierGroupIds);
    items.push_back(std::move(out));
  }
  Json groups = Json::array();
  // Each group is written back as its whole stored object, so its id travels inside the data.
  for (const auto& g : menu.modifierGroups) groups.push_back(g.data);
  return {{"categories", std::move(categories)}, {"items", std::move(items)}, {"modifierGroups", std::move(groups)}};
}

std::vector<AreaRow> areasFromJson(const Json& value, const std::string& where) {
  return rowsFrom<AreaRow>(value, where, areaFrom);
}

std::vector<TableRow> tablesFromJson(const Json& value, const std::string& where) {
  return rowsFrom<TableRow>(value, where, tableFrom);
}

Json floorToJson(const Floor& floor) {
  Json areas = Json::array();
  for (const auto& a : floor.areas) {
    Json out = {{"id", a.id}, {"name", a.name}, {"sortOrder", a.sortOrder}};
    putOptional(out, "schedule", a.schedule);
    areas.push_back(std::move(out));
  }
  Json tables = Json::array();
  for (const auto& t : floor.tables) {
    Json out = {{"id", t.id}, {"label", t.label}, {"areaId", t.areaId}};
    putOptional(out, "seats", t.seats);
    // joinable is always written, true or false.
    out["joinable"] = t.joinable;
    putOptional(out, "joinGroup", t.joinGroup);
    putOptional(out, "dirtySince", t.dirtySince);
    putOptional(out, "posX", t.posX);
    putOptional(out, "posY", t.posY);
    putOptional(out, "width", t.width);
    putOptional(out, "height", t.height);
    tables.push_back(std::move(out));
  }
  return {{"areas", std::move(areas)}, {"tables", std::move(tables)}};
}

std::vector<PosEvent> eventsFromJson(const Json& value, const std::string& where) {
  return rowsFrom<PosEvent>(value, where, eventFrom);
}

Json queuedEventsToJson(const std::vector<QueuedEvent>& events) {
  Json out = Json::array();
  for (const auto& q : events) {
    const PosEvent& e = q.event;
    // seq and attempts come from the queue row; the other keys mirror the ones eventsFromJson
    // reads.
    Json row = {{"seq", q.seq},
                {"id", e.id},
                {"type", e.type},
                {"aggregate_type", e.aggregateType},
                {"aggregate_id", e.aggregateId},
                {"occurred_at", e.occurredAt},
                {"payload", e.payload},
                {"idempotency_key", e.idempotencyKey},
                {"attempts", q.attempts}};
    putOptional(row, "employee_id", e.employeeId);
    putOptional(row, "device_clock_offset", e.deviceClockOffset);
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace kavrol::host
