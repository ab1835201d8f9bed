/*
 * Times pct and taxInclusive at a rate of 1,200 basis points, bumping the amount by one each
 * iteration so no call can be folded into a constant.
 */
#include <benchmark/benchmark.h>

#include "kavrol/money/money.hpp"

namespace {

void BM_Pct(benchmark::State& state) {
  kavrol::Tiyin amount = 12'500'000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kavrol::pct(amount, 1'200));
    ++amount;
  }
}
BENCHMARK(BM_Pct);

void BM_TaxInclusive(benchmark::State& state) {
  kavrol::Tiyin amount = 12'375'000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kavrol::taxInclusive(amount, 1'200));
    ++amount;
  }
}
BENCHMARK(BM_TaxInclusive);

}  // namespace
