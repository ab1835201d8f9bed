// levelFor is asked on every redraw of the order screen (a dozen permissions a
// frame) and by the hub for every event: it must stay a few lookups.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kavrol/boundary/api.hpp"
#include "kavrol/staff/permissions.hpp"

namespace {

// Every permission for one role, through defaults, matrix and view gates.
void BM_LevelForEveryPermission(benchmark::State& state) {
  const kavrol::OverrideTable overrides = kavrol::overridesFromRows(std::vector<kavrol::OverrideRow>{
      {"waiter", "order.comp", "allow"}, {"waiter", "crm.edit", "allow"}, {"manager", "order.cancel", "require_pin"}});
  std::vector<std::string> names;
  for (const auto& p : kavrol::permissionCatalog()) names.emplace_back(p.name);
  for (auto _ : state) {
    for (const auto& name : names) benchmark::DoNotOptimize(kavrol::levelFor("waiter", name, overrides));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_LevelForEveryPermission);

// One call as the page makes it, JSON in and out, with a tenant override table.
void BM_LevelForThroughJson(benchmark::State& state) {
  const std::string args = R"(["waiter", "crm.view", {"waiter": {"crm.edit": "allow", "order.comp": "allow"}}])";
  for (auto _ : state) benchmark::DoNotOptimize(kavrol::api::call("levelFor", args));
}
BENCHMARK(BM_LevelForThroughJson);

}  // namespace
