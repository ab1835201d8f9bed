// The order state on the tap path and at boot: replaying 10 000 events over
// 60 open orders (target under 10 ms natively), and one dish added to an
// order of 50 lines with its totals (what a tap costs before drawing).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kavrol/order_actions.hpp"
#include "kavrol/order_replay.hpp"
#include "kavrol/order_views.hpp"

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

// 60 orders opened, then dishes, quantity and note changes, voids and
// discounts spread over them, as a busy evening's queue.
std::vector<PosEvent> eveningLog(int events, int orders) {
  std::vector<PosEvent> log;
  int n = 0;
  const auto id = [&] { return "e" + std::to_string(++n); };
  for (int o = 0; o < orders; ++o) {
    const std::string order = "o" + std::to_string(o);
    log.push_back(event(id(), "order.created", order,
                        {{"check_id", "c" + std::to_string(o)}, {"table_ids", {"t" + std::to_string(o)}},
                         {"guest_count", 2}, {"server_id", "w1"}}));
  }
  for (int i = 0; int(log.size()) < events; ++i) {
    const std::string order = "o" + std::to_string(i % orders);
    const std::string line = "l" + std::to_string(i / 4);
    switch (i % 4) {
      case 0:
      case 1:
        log.push_back(event(id(), "order.line_added", order,
                            {{"line_id", "l" + std::to_string(i)}, {"menu_item_id", "dish" + std::to_string(i % 40)},
                             {"name", "Adana"}, {"qty", 1}, {"unit_price", 4'500'000}, {"tax_rate_bp", 1'200},
                             {"prep_station_id", "grill"}}));
        break;
      case 2:
        log.push_back(event(id(), "order.line_note_changed", order,
                            {{"line_id", "l" + std::to_string(i - 2)}, {"note", "tez"}}));
        break;
      default:
        log.push_back(event(id(), "order.line_qty_changed", order,
                            {{"line_id", "l" + std::to_string(i - 2)}, {"qty", 2}}));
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
