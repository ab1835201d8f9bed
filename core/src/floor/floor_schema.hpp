// The wire names of the floor and course records, for the generic reader and
// writer of wire_schema.hpp: store rows and routing in the store's camelCase
// shape, and the answers of the course and takeaway functions.
#pragma once

#include "events/wire_schema.hpp"
#include "kavrol/floor/floor_rows.hpp"
#include "kavrol/floor/menu_categories.hpp"
#include "kavrol/orders/course_actions.hpp"
#include "kavrol/orders/courses.hpp"
#include "kavrol/orders/order_number.hpp"
#include "kavrol/orders/routing.hpp"
#include "kavrol/orders/takeaway.hpp"

namespace kavrol::wire {

#define FLOOR_SCHEMA(Type, ...)                      \
  template <>                                        \
  struct Schema<Type> {                              \
    using T = Type;                                  \
    static constexpr std::tuple fields{__VA_ARGS__}; \
  }

// Rows are read for these fields only; the rest of a row is kept as given.
FLOOR_SCHEMA(AreaRow, field("id", &T::id), field("sortOrder", &T::sortOrder));
FLOOR_SCHEMA(TableRow, field("id", &T::id), field("label", &T::label), field("areaId", &T::areaId),
             field("seats", &T::seats), field("joinable", &T::joinable, Presence::DEFAULTED),
             field("joinGroup", &T::joinGroup), field("dirtySince", &T::dirtySince), field("posX", &T::posX),
             field("posY", &T::posY), field("width", &T::width), field("height", &T::height));
FLOOR_SCHEMA(MenuCategory, field("id", &T::id), field("parentId", &T::parentId));
FLOOR_SCHEMA(CategoryPlace, field("id", &T::id), field("parentId", &T::parentId));
FLOOR_SCHEMA(RoutedItem, field("id", &T::id), field("categoryId", &T::categoryId), field("stationId", &T::stationId));
FLOOR_SCHEMA(StationRoute, field("scope", &T::scope), field("scopeId", &T::scopeId), field("areaId", &T::areaId),
             field("stationId", &T::stationId));
FLOOR_SCHEMA(OrderNumbers, field("code", &T::code), field("last", &T::last));
FLOOR_SCHEMA(CourseLines, field("courseNo", &T::courseNo), field("lineIds", &T::lineIds));
FLOOR_SCHEMA(CourseTimer, field("courseNo", &T::courseNo), field("fireAt", &T::fireAt), field("gapMin", &T::gapMin));
FLOOR_SCHEMA(SendPlan, field("fireNow", &T::fireNow), field("schedule", &T::schedule));
FLOOR_SCHEMA(DueCourse, field("orderId", &T::orderId), field("courseNo", &T::courseNo));
FLOOR_SCHEMA(TakeawayEntry, field("orderId", &T::orderId), field("orderNumber", &T::orderNumber),
             field("label", &T::label), field("grandTotal", &T::grandTotal), field("openedAt", &T::openedAt));
FLOOR_SCHEMA(TakeawayRequest, field("orderId", &T::orderId), field("checkId", &T::checkId), field("name", &T::name),
             field("serverId", &T::serverId), field("orderNumber", &T::orderNumber));

#undef FLOOR_SCHEMA

}  // namespace kavrol::wire
