// The floor view runs on the tap path for every redraw of the hall: 60
// occupied tables. From warm caches (every order's totals already kept with
// its state) it should cost next to nothing; from cold caches it computes 60
// checks; through the JSON boundary it is what the page pays per call.
#include <benchmark/benchmark.h>

#include "kavrol/boundary/api.hpp"
#include "kavrol/floor/floor_state.hpp"
#include "kavrol/orders/order_actions.hpp"
#include "kavrol/orders/order_views.hpp"

namespace {

using namespace kavrol;

// A fixed clock: order i opens at NOW minus i minutes, so the hall holds orders from 0 to 59
// minutes old.
constexpr std::int64_t NOW = 1'700'000'000'000;
constexpr int TABLES = 60;
constexpr int LINES_PER_ORDER = 8;

// floorView takes the two parts as they are kept here: the table rows and the OrderMap keyed by
// orderId.
struct Hall {
  std::vector<TableRow> tables;
  OrderMap orders;
};

Hall occupiedHall() {
  Hall hall;
  for (int i = 0; i < TABLES; ++i) {
    const std::string id = std::to_string(i);
    TableRow table;
    table.id = "t" + id;
    table.label = "T" + id;
    table.areaId = "hall";
    // The table's JSON row, which BM_FloorViewJson sends as the page's list of tables.
    table.stored = {{"id", table.id}, {"label", table.label}, {"areaId", "hall"}, {"joinable", true}};
    hall.tables.push_back(table);
    OrderState order = emptyOrder(
        "o" + id, "c" + id, {table.id}, 4, NOW - i * 60'000, "e1", std::nullopt,
        CheckConfig{.taxRateBp = 1'200, .taxInclusive = true, .serviceChargeBp = 1'000, .cashRoundingUnit = 100'000});
    for (int l = 0; l < LINES_PER_ORDER; ++l) {
      LineItem item;
      item.lineId = "l" + id + "-" + std::to_string(l);
      item.menuItemId = "m" + std::to_string(l);
      item.name = "Taom";
      item.unitPrice = 2'500'000 + 100'000 * l;
      item.taxRateBp = 1'200;
      item.courseNo = 1 + l % 3;
      if (l % 3 == 0) item.modifiers = {{"mod", "grp", "Qo'shimcha", 300'000}};
      // addLine gives back a result whose state becomes the order for the next line.
      order = addLine(order, item)->state;
    }
    hall.orders.emplace(order.orderId, std::move(order));
  }
  return hall;
}

void BM_FloorViewWarm(benchmark::State& state) {
  const Hall hall = occupiedHall();
  // The results are thrown away; these calls run only to fill each order's memo before timing
  // starts.
  for (const auto& [id, order] : hall.orders) totals(order);
  for (auto _ : state) benchmark::DoNotOptimize(floorView(hall.tables, hall.orders, NOW));
}
BENCHMARK(BM_FloorViewWarm)->Unit(benchmark::kMicrosecond);

void BM_FloorViewCold(benchmark::State& state) {
  Hall hall = occupiedHall();
  for (auto _ : state) {
    // Clearing the memo inside the timed loop makes every pass compute all 60 checks, and the
    // clearing itself is part of the measured cost.
    for (auto& [id, order] : hall.orders) order.memo = StateMemo{};
    benchmark::DoNotOptimize(floorView(hall.tables, hall.orders, NOW));
  }
}
BENCHMARK(BM_FloorViewCold)->Unit(benchmark::kMicrosecond);

// An order as the page keeps it.
api::Json stateJson(const OrderState& order) {
  api::Json lines = api::Json::array();
  for (const OrderLine& l : order.lines) {
    api::Json line = {{"lineId", l.lineId},       {"menuItemId", l.menuItemId}, {"name", l.name},
                      {"unitPrice", l.unitPrice}, {"taxRateBp", l.taxRateBp},   {"qty", l.qty},
                      {"status", "new"},          {"checkId", l.checkId},       {"courseNo", *l.courseNo}};
    // The modifier is rebuilt from fixed values that match the only modifier occupiedHall adds.
    if (!l.modifiers.empty())
      line["modifiers"] = {{{"modifierId", "mod"}, {"groupId", "grp"}, {"name", "Qo'shimcha"}, {"price", 300'000}}};
    lines.push_back(line);
  }
  // Dereferenced without a check, which holds because every order here is made with a CheckConfig.
  const CheckConfig& c = *order.calc;
  return {{"orderId", order.orderId},
          {"checks", {{{"checkId", order.checks[0].checkId}, {"status", "open"}}}},
          {"tableIds", order.tableIds},
          {"guestCount", order.guestCount},
          {"openedAt", order.openedAt},
          {"servers", order.servers},
          {"lines", lines},
          {"calc",
           {{"taxRateBp", c.taxRateBp},
            {"taxInclusive", c.taxInclusive},
            {"serviceChargeBp", c.serviceChargeBp},
            {"cashRoundingUnit", c.cashRoundingUnit}}}};
}

// The page's call: the tables and the open orders as JSON, every order parsed anew.
void BM_FloorViewJson(benchmark::State& state) {
  const Hall hall = occupiedHall();
  api::Json tables = api::Json::array(), orders = api::Json::object();
  for (const TableRow& t : hall.tables) tables.push_back(t.stored);
  for (const auto& [id, order] : hall.orders) orders[id] = stateJson(order);
  // The argument list is the array [tables, orders, now], serialised once outside the timed loop.
  const std::string args = api::Json::array({tables, orders, NOW}).dump();
  // One untimed call first checks that the input is accepted, so an error answer is reported
  // instead of being timed as if it were real work.
  if (api::call("floorView", args).find("\"error\"") != std::string::npos) state.SkipWithError("floorView refused");
  for (auto _ : state) benchmark::DoNotOptimize(api::call("floorView", args));
}
BENCHMARK(BM_FloorViewJson)->Unit(benchmark::kMicrosecond);

}  // namespace
