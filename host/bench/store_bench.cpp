// The store commands through the command table, over a real encrypted file:
// the queue write of one batch, the start-up read of a shift's queue, and the
// menu read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "commands.hpp"
#include "store.hpp"

namespace kavrol::host {
namespace {

namespace fs = std::filesystem;

// Owns a temporary directory holding an encrypted store, plus a HostContext pointing at that
// store. The destructor closes the store before deleting the directory.
struct BenchStore {
  fs::path dir;
  std::unique_ptr<Store> store;
  HostContext host;

  BenchStore() {
    std::string pattern = (fs::temp_directory_path() / "kavrol-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable copy.
    dir = mkdtemp(pattern.data());
    store =
        Store::open(dir / "kavrol_pos.db",
                    DbKey(DbKey::Form::Raw, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"), dir);
    // The context holds a raw pointer, so store must outlive every call made through host.
    host.store = store.get();
  }
  ~BenchStore() {
    // The store is closed first, so no open file remains when the directory is removed.
    store.reset();
    fs::remove_all(dir);
  }

  // Runs a command through the command table, as the host would. It throws on a failed outcome, so
  // a benchmark never measures an error path.
  Json call(std::string_view name, const Json& args) {
    CallOutcome outcome = callCommand(host, name, args);
    if (!outcome.ok) throw std::runtime_error(outcome.error);
    return std::move(outcome.value);
  }
};

Json events(int count, int offset) {
  Json batch = Json::array();
  for (int i = 0; i < count; ++i) {
    // Ids differ by offset + i, so batches built with different offsets never collide. All events
    // belong to one order aggregate.
    const std::string id = "0190f0a2-7c4e-7d3a-9b1c-" + std::to_string(100000000000 + offset + i);
    batch.push_back(
        {{"id", id},
         {"type", "order.line_added"},
         {"aggregate_type", "order"},
         {"aggregate_id", "0190f0a2-0000-7000-8000-000000000001"},
         {"occurred_at", "2024-05-01T10:00:00.000Z"},
         {"payload", {{"line_id", id}, {"item_id", "i-plov"}, {"qty", 1}, {"price", 4500000}, {"course_no", 2}}},
         {"idempotency_key", id},
         {"employee_id", "emp-7"},
         {"device_clock_offset", 120}});
  }
  return batch;
}

// One batch into a queue that is emptied again between batches, as the hub
// acknowledges them.
void enqueue500(benchmark::State& state) {
  BenchStore s;
  const Json args = {{"events", events(500, 0)}};
  Json ids = Json::array();
  for (const Json& e : args["events"]) ids.push_back(e["id"]);
  // Only the enqueue is timed. Acknowledging the same ids empties the queue again, so each
  // iteration writes into an empty queue.
  for (auto _ : state) {
    s.call("db_enqueue_events", args);
    state.PauseTiming();
    s.call("db_ack_queue", {{"ids", ids}});
    state.ResumeTiming();
  }
}
BENCHMARK(enqueue500)->Name("db_enqueue_events/500")->Unit(benchmark::kMillisecond);

void peek2500(benchmark::State& state) {
  BenchStore s;
  // Five batches of 500, at offsets 0, 500, 1000, 1500 and 2000, give 2,500 distinct queued events
  // for each peek to read back.
  for (int i = 0; i < 5; ++i) s.call("db_enqueue_events", {{"events", events(500, i * 500)}});
  for (auto _ : state) benchmark::DoNotOptimize(s.call("db_peek_queue", {{"limit", 2500}}));
}
BENCHMARK(peek2500)->Name("db_peek_queue/2500")->Unit(benchmark::kMillisecond);

void loadMenu1000(benchmark::State& state) {
  BenchStore s;
  // A menu of 20 categories, 30 modifier groups and 1,000 items. Item i goes in category i % 20,
  // course 1 + i % 3 and group i % 30.
  Json menu = {{"categories", Json::array()}, {"items", Json::array()}, {"modifierGroups", Json::array()}};
  for (int c = 0; c < 20; ++c) {
    menu["categories"].push_back(
        {{"id", "c-" + std::to_string(c)}, {"name", {{"uz", "Bo'lim"}, {"ru", "Раздел"}}}, {"sortOrder", c}});
  }
  for (int g = 0; g < 30; ++g) {
    menu["modifierGroups"].push_back({{"id", "g-" + std::to_string(g)},
                                      {"name", {{"uz", "Qo'shimcha"}}},
                                      {"required", false},
                                      {"maxSelect", 2},
                                      {"modifiers", {{{"id", "m-1"}, {"price", 300000}}}}});
  }
  for (int i = 0; i < 1000; ++i) {
    menu["items"].push_back({{"id", "i-" + std::to_string(10000 + i)},
                             {"categoryId", "c-" + std::to_string(i % 20)},
                             {"name", {{"uz", "Taom"}, {"ru", "Блюдо"}, {"en", "Dish"}}},
                             {"price", 2500000 + i},
                             {"taxRateBp", 1200},
                             {"stationId", "st-kitchen"},
                             {"courseNo", 1 + i % 3},
                             {"modifierGroupIds", {"g-" + std::to_string(i % 30)}}});
  }
  // The menu is saved once, outside the loop, so only db_load_menu is timed.
  s.call("db_save_menu", {{"menu", menu}});
  for (auto _ : state) benchmark::DoNotOptimize(s.call("db_load_menu", Json::object()));
}
BENCHMARK(loadMenu1000)->Name("db_load_menu/1000")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavrol::host
