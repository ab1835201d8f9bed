// Every tap on a dish builds an order.line_added event and the queue writes it
// as JSON text: 1,000 of them, built and serialised, with a random source as
// cheap as the platform's.
#include <benchmark/benchmark.h>

#include <random>

#include "kavrol/events/order_events.hpp"

namespace {

using namespace kavrol;

void BuildAndSerialiseLineAdded(benchmark::State& state) {
  std::mt19937_64 gen(42);
  std::int64_t now = 1'765'584'000'123;
  const EventContext context{
      .employeeId = "019b1501-d47b-7011-9213-141516171819",
      .clockOffsetMs = -250,
      .now = [&now] { return now++; },
      .random =
          [&gen](std::span<std::uint8_t> out) {
            for (auto& b : out) b = std::uint8_t(gen());
          },
  };
  LineAddedPayload line{
      .menuItemId = "019b1501-0000-7000-8000-00000000a11c",
      .name = "Adana kabob",
      .qty = 1,
      .unitPrice = 4'500'000,
      .taxRateBp = 1'200,
      .modifiers = {{.modifierId = "md-1", .groupId = "gr-1", .name = "Katta", .price = 500'000}},
      .courseNo = 2,
      .prepStationId = "st-hot",
  };
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (int i = 0; i < 1'000; ++i) {
      line.lineId = uuidv7(now, context.random);
      bytes += toJson(lineAddedEvent("019b1501-d47b-7011-9213-0000000000aa", line, context)).dump().size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * 1'000);
}
BENCHMARK(BuildAndSerialiseLineAdded)->Unit(benchmark::kMicrosecond);

}  // namespace
