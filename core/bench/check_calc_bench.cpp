// The calculation runs on every tap and for every open order on the floor:
// target under 10 µs for 100 lines.
#include <benchmark/benchmark.h>

#include "kavrol/money/check_calc.hpp"

namespace {

using namespace kavrol;

// A realistic mix: two tax rates, modifiers, a few line discounts, a comp, a
// takeaway line and a fractional quantity, with a check discount and cash.
CalcInput orderOf(int lines) {
  CalcInput input;
  input.tax = {.rateBp = 1'200, .inclusive = true};
  input.serviceChargeBp = 1'000;
  input.checkDiscount = Discount{.type = Discount::Type::Percent, .valueBp = 500};
  input.payment = CalcPayment{.tender = "cash", .roundingUnit = 100'000};
  for (int i = 0; i < lines; ++i) {
    CalcLine line{.qty = static_cast<double>(1 + i % 3), .unitPrice = 2'500'000 + 100'000 * (i % 7)};
    if (i % 4 == 0) line.modifiers = {300'000, 150'000};
    if (i % 5 == 1) line.discount = Discount{.type = Discount::Type::Amount, .value = 200'000};
    if (i % 11 == 3) line.discount = Discount{.type = Discount::Type::Percent, .valueBp = 10'000};
    if (i % 6 == 2) line.taxBp = 0;
    if (i % 9 == 4) line.serviceExempt = true;
    if (i % 10 == 7) line.qty = 0.375;
    input.lines.push_back(std::move(line));
  }
  return input;
}

void BM_CalcCheck(benchmark::State& state) {
  const CalcInput input = orderOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(calcCheck(input));
}
BENCHMARK(BM_CalcCheck)->Arg(5)->Arg(30)->Arg(100);

// Whole quantities take the integer fast path; a fraction takes the exact
// ten-thousandths path.
void BM_MulQty(benchmark::State& state, double qty) {
  double price = 1'500'000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mulQty(qty, price));
    price += 1;
  }
}
BENCHMARK_CAPTURE(BM_MulQty, integer, 2.0);
BENCHMARK_CAPTURE(BM_MulQty, decimal, 1.1);

}  // namespace
