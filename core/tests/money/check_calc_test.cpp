/*
 * Tests the check calculation (calcCheck, calcRefund, splitEqual, splitAmount) and the settings
 * holders, directly and through api::call's JSON boundary. RandomChecks draws seeded random
 * CalcInputs, and expectConsistent checks that the figures of each CalcResult agree: discount
 * shares, net sales, service base, tax breakdown, grand total, cash rounding and tip. The range
 * tests require out-of-contract input to throw std::range_error with CALC_RANGE, or RuleError with
 * its shared text, instead of answering a figure. The settings tests change process-wide holders,
 * so the CalcSettings fixture puts back KAVROL_CHECK_CONFIG and a zero takeaway rate after each of
 * them.
 */
#include "kavrol/money/check_calc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>

#include "case_runner.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/money/check_config.hpp"

namespace kavrol {
namespace {

using Json = api::Json;

// The answer is parsed back into {"ok": …} or {"error": …}, the same shapes the page receives.
Json call(std::string_view fn, const Json& args) { return Json::parse(api::call(fn, args.dump())); }

// The shared table: the worked examples, the edges and the bad inputs, through
// the JSON boundary exactly as the page calls them.
TEST(CheckCalc, SharedCaseTable) { test::runCaseTable("check_calc.json", 60); }

// A result lists its fields in their documented order: people read the raw
// answers (logs, the hub's comparisons), and the order is part of the record.
TEST(CheckCalc, ResultKeepsItsFieldOrder) {
  // One input object holding a single line: quantity 1 at 100 000.
  const Json answer = call("calcCheck", Json::array({{{"lines", {{{"qty", 1}, {"unit_price", 100'000}}}}}}));
  std::vector<std::string> names;
  // The names are collected in the order the parsed answer keeps its members.
  for (const auto& [name, value] : answer.at("ok").items()) names.push_back(name);
  const std::vector<std::string> expected = {
      "subtotal",   "line_discounts",  "check_discount_total", "check_discount_shares", "discount_total",
      "net_sales",  "service_charge",  "service_charge_base",  "delivery_fee",          "pre_tax_total",
      "tax_amount", "tax_breakdown",   "grand_total",          "rounding_amount",       "payable",
      "tip",        "total_collected", "line_final_net",       "line_service_exempt",   "calc_version"};
  EXPECT_EQ(names, expected);
  const Json& firstRate = answer.at("ok").at("tax_breakdown").at(0);
  // Within each tax breakdown entry, rate_bp is the first member.
  EXPECT_EQ(firstRate.begin().key(), "rate_bp");
}

// ---- Properties over random checks (fixed seed, so every run is the same) ----

class RandomChecks {
 public:
  // maxPrice bounds every drawn price; delivery fees and modifiers are drawn up to a tenth and a
  // hundredth of it.
  explicit RandomChecks(std::uint64_t seed, Tiyin maxPrice) : gen_(seed), maxPrice_(maxPrice) {}

  CalcInput next() {
    CalcInput in;
    // Each coin and pick consumes the generator, so reordering these draws changes every check
    // that follows, though a run stays repeatable.
    in.tax = {.rateBp = pick({0, 1'200, 1'500}), .inclusive = coin()};
    in.serviceChargeBp = pick({0, 500, 1'000, 1'250});
    in.deliveryFee = coin() ? 0 : between(0, maxPrice_ / 10);
    in.config = {.serviceChargeTaxable = coin(), .deliveryFeeTaxable = coin()};
    if (coin()) in.checkDiscount = discount(between(0, maxPrice_));
    const char* tenders[] = {"cash", "card", "qr"};
    // A rounding unit of 0 means no cash rounding, which expectConsistent checks as a rounding of
    // exactly 0.
    in.payment = CalcPayment{.tender = tenders[between(0, 2)],
                             .roundingUnit = pick({0, 100, 100'000}),
                             .tip = coin() ? 0 : between(0, 100'000)};
    // Up to twelve lines, and sometimes none, so empty checks are covered.
    const auto count = between(0, 12);
    for (int i = 0; i < count; ++i) {
      // Half the lines have a whole quantity from 1 to 999, the rest a three-decimal quantity from
      // 0.001 to 99.999.
      CalcLine line{.qty = coin() ? static_cast<double>(between(1, 999)) : between(1, 99'999) / 1'000.0,
                    .unitPrice = between(0, maxPrice_)};
      for (auto m = between(0, 2); m > 0; --m) line.modifiers.push_back(between(0, maxPrice_ / 100));
      // About one line in four gets its own discount, scaled to its unit price.
      if (between(0, 3) == 0) line.discount = discount(line.unitPrice);
      if (coin()) line.taxBp = pick({0, 1'200, 1'500});
      // About one line in five is exempt from the service charge.
      line.serviceExempt = between(0, 4) == 0;
      in.lines.push_back(std::move(line));
    }
    return in;
  }

  // Public so a test can draw plain numbers; splitEqual's test uses only this.
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(gen_);
  }

 private:
  bool coin() { return between(0, 1) == 1; }
  std::int64_t pick(std::initializer_list<std::int64_t> values) {
    // Indexes the initializer list by a uniform draw over its positions.
    return values.begin()[between(0, static_cast<std::int64_t>(values.size()) - 1)];
  }
  Discount discount(Tiyin scale) {
    // A percent discount runs from 0 to 10 000 bp; an amount discount from 0 to the given scale.
    if (coin()) return {.type = Discount::Type::Percent, .valueBp = between(0, 10'000)};
    return {.type = Discount::Type::Amount, .value = between(0, scale)};
  }

  std::mt19937_64 gen_;
  Tiyin maxPrice_;
};

// Starting from Tiyin{0} keeps the sum in Tiyin instead of int.
Tiyin sum(const std::vector<Tiyin>& v) { return std::accumulate(v.begin(), v.end(), Tiyin{0}); }

// The figures of one result agree with each other and with the rounding rules.
void expectConsistent(const CalcInput& in, const CalcResult& r) {
  const std::size_t n = in.lines.size();
  // The per-line vectors must match the line count; the ASSERTs return early so the loops below
  // index in range.
  ASSERT_EQ(r.lineDiscounts.size(), n);
  ASSERT_EQ(r.checkDiscountShares.size(), n);
  ASSERT_EQ(r.lineFinalNet.size(), n);
  ASSERT_EQ(r.lineServiceExempt.size(), n);

  EXPECT_EQ(sum(r.checkDiscountShares), r.checkDiscountTotal);
  EXPECT_EQ(sum(r.lineDiscounts) + r.checkDiscountTotal, r.discountTotal);
  EXPECT_EQ(sum(r.lineFinalNet), r.netSales);
  EXPECT_EQ(r.subtotal - r.checkDiscountTotal, r.netSales);
  EXPECT_LE(r.checkDiscountTotal, r.subtotal);
  // Every share but the last is the proportional share rounded to the nearest tiyin.
  for (std::size_t i = 0; i + 1 < n && r.subtotal > 0; ++i) {
    const __int128 lineNet = r.lineFinalNet[i] + r.checkDiscountShares[i];
    // Twice the distance, times the subtotal, from the exact share total × lineNet ÷ subtotal,
    // kept in 128 bits because both products can pass 64 bits. Example: total 100, subtotal 300,
    // lineNet 100 gives an exact 33.33; a share of 33 scores 2 × |9 900 − 10 000| = 200 ≤ 300 and
    // passes, while 34 scores 400 and fails.
    const __int128 err = 2 * (static_cast<__int128>(r.checkDiscountShares[i]) * r.subtotal -
                              static_cast<__int128>(r.checkDiscountTotal) * lineNet);
    EXPECT_LE(err < 0 ? -err : err, static_cast<__int128>(r.subtotal)) << "share " << i;
  }
  Tiyin serviceBase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The service base is the final net of every line not exempt from the service charge.
    if (!in.lines[i].serviceExempt) serviceBase += r.lineFinalNet[i];
  }
  EXPECT_EQ(r.serviceChargeBase, serviceBase);
  EXPECT_EQ(r.netSales + r.serviceCharge + r.deliveryFee, r.preTaxTotal);

  Tiyin bases = 0, taxes = 0;
  for (std::size_t g = 0; g < r.taxBreakdown.size(); ++g) {
    if (g > 0) {
      // Rates ascend strictly, so each rate appears in only one group.
      EXPECT_LT(r.taxBreakdown[g - 1].rateBp, r.taxBreakdown[g].rateBp);
    }
    bases += r.taxBreakdown[g].base;
    taxes += r.taxBreakdown[g].tax;
  }
  const Tiyin extra =
      (in.config.serviceChargeTaxable ? r.serviceCharge : 0) + (in.config.deliveryFeeTaxable ? r.deliveryFee : 0);
  // Taxed bases are the net sales plus the service charge and delivery fee when the config taxes
  // them.
  EXPECT_EQ(bases, r.netSales + extra);
  EXPECT_EQ(taxes, r.taxAmount);
  // With inclusive tax the tax is already inside the pre-tax total, so only exclusive tax is
  // added.
  EXPECT_EQ(r.grandTotal, in.tax.inclusive ? r.preTaxTotal : r.preTaxTotal + r.taxAmount);

  // payable − grand_total is the rounding: 0 unless cash with a unit, else at
  // most half a unit away and landing on a multiple of the unit.
  EXPECT_EQ(r.payable - r.grandTotal, r.roundingAmount);
  // Rounding applies only to cash with a nonzero unit; a missing payment means none.
  const bool rounds = in.payment && in.payment->tender == "cash" && in.payment->roundingUnit != 0;
  if (rounds) {
    const Tiyin unit = in.payment->roundingUnit;
    EXPECT_EQ(r.payable % unit, 0);
    // For example, a unit of 100 000 allows a rounding between −50 000 and 50 000.
    EXPECT_LE(2 * std::abs(r.roundingAmount), unit);
  } else {
    EXPECT_EQ(r.roundingAmount, 0);
  }
  EXPECT_EQ(r.totalCollected, r.payable + r.tip);
}

TEST(CheckCalc, RandomChecksAreConsistent) {
  // 3 000 checks with prices up to 5 000 000.
  RandomChecks checks(20260111, 5'000'000);
  for (int i = 0; i < 3'000; ++i) {
    const CalcInput in = checks.next();
    SCOPED_TRACE("check " + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(expectConsistent(in, calcCheck(in)));
  }
}

// Amounts up to 10^14 tiyin: the products (amount × rate, discount × line net)
// exceed 64 bits on the way and must still be exact.
TEST(CheckCalc, RandomChecksNearTheAmountLimitAreConsistent) {
  // Prices up to 10^14, quantities forced to 1 and at most two lines.
  RandomChecks checks(777, 100'000'000'000'000);
  for (int i = 0; i < 2'000; ++i) {
    CalcInput in = checks.next();
    for (CalcLine& line : in.lines) line.qty = 1;  // keeps every figure below 2^53
    if (in.lines.size() > 2) in.lines.resize(2);
    SCOPED_TRACE("check " + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(expectConsistent(in, calcCheck(in)));
  }
}

// Refunding every line gives back exactly the check's own figures (with no
// delivery fee, which no line carries).
TEST(CheckCalc, RefundOfEveryLineIsTheWholeCheck) {
  RandomChecks checks(4242, 5'000'000);
  for (int i = 0; i < 2'000; ++i) {
    CalcInput in = checks.next();
    in.deliveryFee = 0;
    const CalcResult r = calcCheck(in);
    // The indices 0 to n − 1 select every line for refund.
    std::vector<std::int64_t> all(in.lines.size());
    std::iota(all.begin(), all.end(), 0);
    const RefundAmounts back = calcRefund(r, all);
    SCOPED_TRACE("check " + std::to_string(i));
    EXPECT_EQ(back.refundNetSales, r.netSales);
    EXPECT_EQ(back.refundServiceCharge, r.serviceCharge);
    // A check whose pre-tax total is 0 refunds no tax and no grand total.
    EXPECT_EQ(back.refundTax, r.preTaxTotal == 0 ? 0 : r.taxAmount);
    EXPECT_EQ(back.refundGrandTotal, r.preTaxTotal == 0 ? 0 : r.grandTotal);
  }
}

TEST(CheckCalc, SplitEqualPartsSumToTheTotal) {
  // maxPrice 0 because only between() is used here.
  RandomChecks random(99, 0);
  for (int i = 0; i < 5'000; ++i) {
    // Totals include negatives, so the remainder rule is checked below zero too.
    const Tiyin total = random.between(-100'000'000'000'000, 100'000'000'000'000);
    const std::int64_t n = random.between(1, 50);
    const auto parts = splitEqual(total, n);
    ASSERT_EQ(parts.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(sum(parts), total) << total << " / " << n;
    // Every part after the first is equal. Example: 10 in 3 parts must be {4, 3, 3}, and −10 in 3
    // parts {−2, −4, −4}, since the first part's extra must lie from 0 to n − 1.
    for (std::size_t p = 1; p < parts.size(); ++p) EXPECT_EQ(parts[p], parts[1]);
    // The first part carries the remainder, 0 ≤ remainder < n.
    EXPECT_GE(parts[0] - parts.back(), 0);
    EXPECT_LT(parts[0] - parts.back(), n);
  }
}

// ---- Ranges: out of contract is an error, never a wrong figure or a crash ----

TEST(CheckCalc, FiguresBeyondTheSafeRangeAreRefused) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // NaN, both infinities and a quantity of 1e10 are refused.
  const double badQty[] = {std::nan(""), inf, -inf, 1e10};
  for (const double qty : badQty) {
    CalcInput in;
    in.lines.push_back({.qty = qty, .unitPrice = 0});
    EXPECT_THROW(calcCheck(in), std::range_error) << qty;
  }
  // True only for a range_error carrying the CALC_RANGE text; another range_error text counts as
  // not refused, and any other exception type escapes and fails the test.
  const auto refused = [](CalcInput in) {
    try {
      calcCheck(in);
    } catch (const std::range_error& e) {
      return std::string(e.what()) == calc_text::CALC_RANGE;
    }
    return false;
  };
  CalcInput in;
  in.lines.push_back({.qty = 1, .unitPrice = INT64_MAX});
  EXPECT_TRUE(refused(in)) << "price";
  in.lines = {
      {.qty = 1, .unitPrice = 1'000, .discount = Discount{.type = Discount::Type::Percent, .valueBp = INT64_MAX}}};
  EXPECT_TRUE(refused(in)) << "percent";
  in.lines = {{.qty = 1, .unitPrice = 1'000}};
  in.tax.rateBp = INT64_MAX;
  EXPECT_TRUE(refused(in)) << "tax rate";
  in.tax.rateBp = 1'200;
  in.payment = CalcPayment{.tender = "cash", .roundingUnit = INT64_MIN};
  EXPECT_TRUE(refused(in)) << "rounding unit";
  in.payment = CalcPayment{.tender = "card", .tip = INT64_MAX};
  EXPECT_TRUE(refused(in)) << "tip";

  // A hand-built result whose two line nets sum past INT64_MAX, so refunding both cannot be added
  // in 64 bits.
  CalcResult huge;
  huge.lineFinalNet = {INT64_MAX, INT64_MAX};
  huge.lineServiceExempt = {false, false};
  const std::int64_t both[] = {0, 1};
  EXPECT_THROW(calcRefund(huge, both), std::range_error);

  // Parts that would overflow when added are summed wide and found too large.
  const Tiyin overflowing[] = {INT64_MAX, INT64_MAX};
  EXPECT_THROW(splitAmount(INT64_MAX, overflowing), RuleError);
}

TEST(CheckCalc, RuleFailuresCarryTheSharedTexts) {
  // A missing throw comes back as "<no failure>", which shows up as a mismatched text instead of
  // an uncaught path.
  const auto text = [](auto f) {
    try {
      f();
    } catch (const RuleError& e) {
      return std::string(e.what());
    }
    return std::string("<no failure>");
  };
  EXPECT_EQ(text([] { splitEqual(10, 0); }), "splitEqual: n < 1");
  const Tiyin tooMuch[] = {600, 401};
  // The parts sum to 1 001, one more than the 1 000 total.
  EXPECT_EQ(text([&] { splitAmount(1'000, tooMuch); }), "splitAmount: summa grand_total dan katta");
  // A tax rate of −100 % has no inclusive share: the division by zero is refused.
  CalcInput in;
  in.lines = {{.qty = 1, .unitPrice = 1'000}};
  in.tax.rateBp = -10'000;
  EXPECT_EQ(text([&] { calcCheck(in); }), "rnd: den = 0");
}

// ---- Settings holders ----

class CalcSettings : public ::testing::Test {
 protected:
  // The holders are process-wide, so each test's changes are undone before the next one runs.
  void TearDown() override {
    setTenantCalc(KAVROL_CHECK_CONFIG);
    setTakeawayServiceBp(0);
  }
};

TEST_F(CalcSettings, TenantCalcStartsAtTheBuiltInDefaultAndReportsRealChanges) {
  EXPECT_EQ(currentCalc(), (CheckConfig{1'200, true, 0, 100'000}));
  // setTenantCalc answers true only when the new config differs from the held one.
  EXPECT_FALSE(setTenantCalc(KAVROL_CHECK_CONFIG)) << "an equal config is ignored";
  const CheckConfig next{1'500, false, 1'000, 100'000};
  EXPECT_TRUE(setTenantCalc(next));
  EXPECT_EQ(currentCalc(), next);
  EXPECT_FALSE(setTenantCalc(next));
  // Only the last field differs from next, and that is enough to count as a change.
  EXPECT_TRUE(setTenantCalc({1'500, false, 1'000, 0})) << "one field differs";
}

TEST_F(CalcSettings, TenantCalcThroughTheBoundary) {
  const Json config = {
      {"taxRateBp", 1'500}, {"taxInclusive", false}, {"serviceChargeBp", 1'000}, {"cashRoundingUnit", 100'000}};
  // The boundary answers the setter's boolean as the "ok" value.
  EXPECT_EQ(call("setTenantCalc", Json::array({config})), Json({{"ok", true}}));
  EXPECT_EQ(call("setTenantCalc", Json::array({config})), Json({{"ok", false}}));
  EXPECT_EQ(call("currentCalc", Json::array()), Json({{"ok", config}}));
  Json partial = config;
  partial.erase("taxInclusive");
  // A config missing a key is refused with the key's name and leaves the held config as it was.
  EXPECT_EQ(call("setTenantCalc", Json::array({partial})), Json({{"error", "config.taxInclusive is missing"}}));
  EXPECT_EQ(currentCalc().taxRateBp, 1'500) << "a refused config changes nothing";
}

TEST_F(CalcSettings, TakeawayRateTakesOnlyWholeRatesUpToHalf) {
  EXPECT_EQ(takeawayServiceBp(), 0);
  // Whole numbers from 0 to 5 000 are stored, including 2500.0 as a whole double; 5 001,
  // negatives, fractions, text, null and arrays all store 0.
  const struct {
    Json value;
    std::int64_t stored;
  } cases[] = {
      {1'000, 1'000}, {5'000, 5'000},  {0, 0},      {5'001, 0},   {-1, 0},
      {12.5, 0},      {2500.0, 2'500}, {"1000", 0}, {nullptr, 0}, {Json::array({1}), 0},
  };
  for (const auto& c : cases) {
    // Setting 777 first makes a stored 0 visible as a change, not a leftover.
    setTakeawayServiceBp(777);
    // The setter answers null even for a value it refuses; only the getter shows what was kept.
    EXPECT_EQ(call("setTakeawayServiceBp", Json::array({c.value})), Json({{"ok", nullptr}}));
    EXPECT_EQ(call("takeawayServiceBp", Json::array()), Json({{"ok", c.stored}})) << c.value.dump();
  }
  // NaN and infinity given directly also store 0.
  for (const double odd : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    setTakeawayServiceBp(odd);
    EXPECT_EQ(takeawayServiceBp(), 0);
  }
}

TEST_F(CalcSettings, SnapshotSettingsFeedTheHolders) {
  const Json settings = Json::parse(R"({"tax": {"rate_bp": 1500, "inclusive": false},
      "service_charge": {"enabled": false, "rate_bp": 1000, "takeaway_rate_bp": 7000}})");
  // The snapshot has service disabled, so its rate_bp of 1 000 becomes a service rate of 0; the
  // rounding unit is 100 000 although the snapshot names none.
  const Json config = call("calcFromSettings", Json::array({settings}))["ok"];
  EXPECT_EQ(call("setTenantCalc", Json::array({config})), Json({{"ok", true}}));
  EXPECT_EQ(currentCalc(), (CheckConfig{1'500, false, 0, 100'000}));
  // takeawayBpFrom passes the snapshot's value on unchecked, even 12.5; only the holder applies
  // the whole-rate and 5 000 bp limits.
  const Json takeaway = call("takeawayBpFrom", Json::array({settings}))["ok"];
  EXPECT_EQ(takeaway, 7'000) << "passed on as sent";
  call("setTakeawayServiceBp", Json::array({takeaway}));
  EXPECT_EQ(takeawayServiceBp(), 0) << "above 5 000 bp the holder stores 0";
  EXPECT_EQ(call("takeawayBpFrom", Json::parse(R"([{"service_charge": {"takeaway_rate_bp": 12.5}}])")),
            Json({{"ok", 12.5}}));
}

}  // namespace
}  // namespace kavrol
