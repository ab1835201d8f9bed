// Kitchen planning when the terminal prints itself: an order of 30 lines over
// 4 stations (with courses, modifiers and a take-away dish) planned into
// station tickets, the pass ticket and the cancellation tickets of them all.
#include <benchmark/benchmark.h>

#include "kavrol/printing/kitchen_plan.hpp"

namespace kavrol {
namespace {

KitchenPlanInput sending30() {
  KitchenPlanInput in;
  in.order = {Locale::Uz, "T12", false, "0147", "14:05"};
  in.firedEventId = "0199a8e0-0000-7000-8000-000000000001";
  const char* ids[] = {"hot", "cold", "grill", "bar"};
  for (int s = 0; s < 4; ++s) {
    KitchenStation st;
    st.id = ids[s];
    st.names = {{"uz", std::string("Sex ") + ids[s]}, {"ru", std::string("Цех ") + ids[s]}};
    st.printerId = "p" + std::to_string(s);
    // Stations hot, cold and grill copy to the pass; bar does not.
    st.copyToPass = s != 3;
    st.sortOrder = s;
    in.stations.push_back(st);
    // Each station's printer is registered, and "pass" is added after the loop, giving five
    // printers.
    in.printers.push_back({st.printerId.value()});
  }
  in.printers.push_back({"pass"});
  for (int i = 0; i < 30; ++i) {
    OrderLine l;
    l.lineId = "line-" + std::to_string(i);
    l.menuItemId = "m" + std::to_string(i);
    l.name = "Toʻy oshi, qoʻy goʻshti bilan " + std::to_string(i);
    // Quantities cycle 1, 2, 3.
    l.qty = 1 + i % 3;
    l.status = LineStatus::Sent;
    // Taking i modulo 4 spreads the 30 lines over the stations: 8 each to hot and cold, 7 each to
    // grill and bar.
    l.prepStationId = ids[i % 4];
    // Every fifth line (0, 5, 10 and so on) is left without a course number.
    if (i % 5 != 0) l.courseNo = 1 + i % 3;
    if (i % 4 == 1) l.modifiers = {{"x", "g", "Achchiq", 0}, {"y", "g", "Piyozsiz", 0}};
    if (i % 9 == 0) l.note = "Tezroq, iltimos";
    l.takeaway = i == 7;
    in.lineIds.push_back(l.lineId);
    in.lines.push_back(std::move(l));
  }
  // Every printer is reported reachable, so the planner always finds its printer.
  in.reachable = [](const std::string&) { return true; };
  in.server = "Dilnoza";
  return in;
}

void BM_PlanKitchen30Lines4Stations(benchmark::State& state) {
  const KitchenPlanInput in = sending30();
  for (auto _ : state) benchmark::DoNotOptimize(planKitchenTickets(in));
}
BENCHMARK(BM_PlanKitchen30Lines4Stations)->Unit(benchmark::kMicrosecond);

void BM_PlanPass30Lines(benchmark::State& state) {
  // The pass plan reuses the same 30-line input, sent to the "pass" printer.
  const PassPlanInput in{sending30(), "pass", std::nullopt};
  for (auto _ : state) benchmark::DoNotOptimize(planPassTicket(in));
}
BENCHMARK(BM_PlanPass30Lines)->Unit(benchmark::kMicrosecond);

void BM_PlanVoid30Lines(benchmark::State& state) {
  const KitchenPlanInput s = sending30();
  VoidPlanInput in;
  in.order = s.order;
  in.voidEventId = "0199a8e0-0000-7000-8000-0000000000ff";
  in.lines = s.lines;
  in.stations = s.stations;
  in.printers = s.printers;
  in.passPrinterId = "pass";
  in.reachable = s.reachable;
  // The whole order is voided, so cancellation tickets are planned for all 30 lines across every
  // station.
  in.wholeOrder = true;
  for (auto _ : state) benchmark::DoNotOptimize(planVoidTickets(in));
}
BENCHMARK(BM_PlanVoid30Lines)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kavrol
