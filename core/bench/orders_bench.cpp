// The order state on the tap path and at boot: replaying 10 000 events over
// 60 open orders (target under 10 ms natively), and one dish added to an
// order of 50 lines with its totals (what a tap costs before drawing).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kavrol/boundary/api.hpp"
#include "kavrol/orders/order_actions.hpp"
#include "kavrol/orders/order_replay.hpp"
#include "kavrol/orders/order_views.hpp"

namespace {

using namespace kavrol;

PosEvent event(std::string id, std::string type, std::string aggregateId, Json payload) {
  PosEvent e;
  e.id = std::move(id);
  e.type = std::move(type);
  e.aggregateId = std::move(aggregateId);
  e.occurredAt = "2025-12-13T00:00:00.000Z";
  e.payload = std::move(payload);
  return e;
}

// 60 orders opened, then a busy evening's queue spread over them: dishes
// (two events in five), and for dishes already there quantity and note
// changes, discounts, voids and sending to the kitchen.
std::vector<PosEvent> eveningLog(int events, int orders) {
  std::vector<PosEvent> log;
  int n = 0;
  const auto id = [&] { return "e" + std::to_string(++n); };
  for (int o = 0; o < orders; ++o) {
    log.push_back(event(id(), "order.created", "o" + std::to_string(o),
                        {{"check_id", "c" + std::to_string(o)},
                         {"table_ids", {"t" + std::to_string(o)}},
                         {"guest_count", 2},
                         {"server_id", "w1"}}));
  }
  std::vector<int> dishes(std::size_t(orders), 0);
  // The line id of an earlier dish of the same order.
  const auto earlier = [&](int o, int i) {
    return "l" + std::to_string(o) + "-" + std::to_string(i % dishes[std::size_t(o)]);
  };
  for (int i = 0; int(log.size()) < events; ++i) {
    const int o = i % orders;
    const std::string order = "o" + std::to_string(o);
    const int kind = dishes[std::size_t(o)] == 0 ? 0 : (i / orders) % 10;
    if (kind < 4) {
      const std::string line = "l" + std::to_string(o) + "-" + std::to_string(dishes[std::size_t(o)]++);
      log.push_back(event(id(), "order.line_added", order,
                          {{"line_id", line},
                           {"menu_item_id", "dish" + std::to_string(i % 40)},
                           {"name", "Adana"},
                           {"qty", 1},
                           {"unit_price", 4'500'000},
                           {"tax_rate_bp", 1'200},
                           {"prep_station_id", "grill"}}));
    } else if (kind == 4) {
      log.push_back(event(id(), "order.line_note_changed", order, {{"line_id", earlier(o, i)}, {"note", "tez"}}));
    } else if (kind == 5) {
      log.push_back(event(id(), "order.line_qty_changed", order, {{"line_id", earlier(o, i)}, {"qty", 2}}));
    } else if (kind == 6) {
      log.push_back(event(id(), "order.line_discounted", order,
                          {{"line_id", earlier(o, i)}, {"type", "percent"}, {"value_bp", 1'000}}));
    } else if (kind == 7) {
      log.push_back(event(id(), "order.line_voided", order, {{"line_id", earlier(o, i)}, {"stage", "post_send"}}));
    } else {
      log.push_back(event(id(), "order.fired", order, {{"line_ids", {earlier(o, i), earlier(o, i + 1)}}}));
    }
  }
  return log;
}

void BM_ReplayOrders(benchmark::State& state) {
  const auto log = eveningLog(static_cast<int>(state.range(0)), 60);
  for (auto _ : state) benchmark::DoNotOptimize(replayOrders(log));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplayOrders)->Arg(2'500)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The same replay as the page asks for it at boot: the queue as JSON text in,
// the open orders as JSON text out.
void BM_ReplayOrdersJson(benchmark::State& state) {
  Json events = Json::array();
  for (const PosEvent& e : eveningLog(static_cast<int>(state.range(0)), 60)) events.push_back(toJson(e));
  const std::string args = Json::array({events, Json::object(), Json::array()}).dump();
  if (api::call("replayOrders", args).find("\"error\"") != std::string::npos)
    state.SkipWithError("replayOrders refused");
  for (auto _ : state) benchmark::DoNotOptimize(api::call("replayOrders", args));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplayOrdersJson)->Arg(2'500)->Unit(benchmark::kMillisecond);

LineItem dish(int i) {
  LineItem item;
  item.lineId = "l" + std::to_string(i);
  item.menuItemId = "dish" + std::to_string(i % 12);
  item.name = "Adana";
  item.unitPrice = 2'500'000 + 100'000 * (i % 7);
  item.taxRateBp = 1'200;
  if (i % 4 == 0) item.modifiers = {{"m1", "g1", "Pishloq", 300'000}};
  return item;
}

// One tap: the dish added to an order of 50 lines and the new totals (cold:
// the new state has no cache yet).
void BM_AddLineWithTotals(benchmark::State& state) {
  OrderState s = emptyOrder("o1", "c1", {"t1"}, 4, 0, "w1");
  for (int i = 0; i < 50; ++i) s = addLine(s, dish(i))->state;
  const LineItem tap = dish(50);
  for (auto _ : state) {
    const auto added = addLine(s, tap);
    benchmark::DoNotOptimize(totals(added->state).grandTotal);
  }
}
BENCHMARK(BM_AddLineWithTotals)->Unit(benchmark::kMicrosecond);

// A redraw of an unchanged order: answered from the state's cache.
void BM_TotalsCached(benchmark::State& state) {
  OrderState s = emptyOrder("o1", "c1", {"t1"}, 4, 0, "w1");
  for (int i = 0; i < 50; ++i) s = addLine(s, dish(i))->state;
  for (auto _ : state) benchmark::DoNotOptimize(totals(s).grandTotal);
}
BENCHMARK(BM_TotalsCached);

}  // namespace
