/*
 * Exercises equal splits of a check, payments taken against split parts or mixed tender, and line
 * refunds, all on OrderState values built from the shared fixtures. TestContext supplies a fixed
 * clock and seeded random bytes through EventContext, so the events produced are repeatable. Each
 * taking step returns a new state together with its events, and the tests chain steps by passing
 * that state into the next call. Two branches can also start from one earlier state as
 * alternatives. The checks confirm that parts, rounding and refunds always add back up to the
 * check's figures.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "case_runner.hpp"
#include "kavrol/money/refund_plan.hpp"
#include "kavrol/money/split_plan.hpp"
#include "kavrol/orders/order_views.hpp"
#include "order_fixtures.hpp"

namespace kavrol {
namespace {

using test::dish;
using test::order;

// The worked examples and edges of splits, mixed tender and refunds, through
// the JSON boundary as the page calls them.
TEST(OrderSplit, SharedCaseTable) { test::runCaseTable("split.json", 50); }

struct TestContext {
  // Fixed milliseconds returned by every now() call.
  std::int64_t nowMs = 1'765'584'000'000;
  std::mt19937_64 gen{3};
  EventContext context() {
    // Both lambdas capture this, so the TestContext must outlive any EventContext it hands out.
    // The generator keeps advancing across calls.
    return {.now = [this] { return nowMs; },
            .random =
                [this](std::span<std::uint8_t> out) {
                  // Each byte keeps the low 8 bits of one 64-bit draw.
                  for (auto& b : out) b = std::uint8_t(gen());
                }};
  }
};

// An order whose one check comes to `total` (no service charge).
OrderState checkOf(Tiyin total) {
  OrderState s = order({dish("l1", total)});
  // With the service charge cleared, the check total is exactly the one dish price.
  s.calc->serviceChargeBp = 0;
  return s;
}

TEST(OrderSplit, PlanPartsSumToTheCheck) {
  // The totals mostly do not divide evenly by n. 7 is smaller than most of the n values, which
  // tests the refusal.
  for (const Tiyin total : {Tiyin{100'001}, Tiyin{12'375'000}, Tiyin{7}, Tiyin{99'999'999}}) {
    const OrderState s = checkOf(total);
    for (std::int64_t n = 2; n <= 50; ++n) {
      SCOPED_TRACE(std::to_string(total) + " in " + std::to_string(n));
      const auto plan = splitPlanFor(s, "c1", {.method = SplitMethod::Equal, .n = n});
      // For example, 7 split among 8 would leave some part at 0, so no plan may be made.
      if (total < n) {
        EXPECT_FALSE(plan) << "a part of 0 is not a plan";
        continue;
      }
      ASSERT_TRUE(plan);
      EXPECT_EQ(plan->total, total);
      // The parts must add back to the check exactly, even when, as with 100 001 in 3, they cannot
      // all be equal.
      EXPECT_EQ(std::accumulate(plan->parts.begin(), plan->parts.end(), Tiyin{0},
                                [](Tiyin sum, const SplitPlanPart& p) { return sum + p.amount; }),
                total);
      EXPECT_EQ(plan->parts.front().seq, 1);
      EXPECT_EQ(plan->parts.back().seq, n);
    }
  }
}

TEST(OrderSplit, APlanIsRefusedOnceAPaymentIsTiedToAPart) {
  // The plan is applied to the state, not only worked out.
  const OrderState s = *planSplit(checkOf(100'001), "c1", {.method = SplitMethod::Equal, .n = 3});
  TestContext ctx;
  // A card payment of 33 335 is tied to part 1; the check below then finds nothing left on that
  // part.
  const PartPlan part = *planSplitPart(TenderType::Card, 33'335, 100'001, 33'335, 1, CASH_ROUNDING_UNIT);
  const auto taken = takePart(s, "c1", "p1", part, ctx.context());
  ASSERT_TRUE(taken);
  // Once a payment is tied to a part, a new plan is refused.
  EXPECT_FALSE(planSplit(taken->state, "c1", {.method = SplitMethod::Equal, .n = 2}));
  EXPECT_EQ(splitPartLeft(*taken->state.checks[0].splitPlan, taken->state.checks[0].payments, 1), 0);
  // s still has no payment; paying it shows that a paid check refuses a plan as well.
  EXPECT_FALSE(planSplit(*payCheck(s, "c1"), "c1", {.method = SplitMethod::Equal, .n = 2})) << "a paid check";
}

// Cash 1 000 000 then the rest by card, and cash parts until the check
// closes: only the closing payment is rounded, and the closing totals carry
// the summed rounding.
TEST(OrderSplit, MixedPaymentCarriesTheSummedRounding) {
  TestContext ctx;
  OrderState s = checkOf(4'730'000);
  // The card totals carry no rounding and serve as the base for what is left.
  const CalcResult card = paymentTotals(s, TenderType::Card);
  ASSERT_EQ(card.grandTotal, 4'730'000);

  const auto first =
      takePart(s, "c1", "p1", *planPart(TenderType::Cash, 1'000'000, 4'730'000, CASH_ROUNDING_UNIT), ctx.context());
  ASSERT_TRUE(first);
  // The first payment on an open check locks it before capturing.
  ASSERT_EQ(first->events.size(), 2u);
  EXPECT_EQ(first->events[0].type, "check.locked");
  EXPECT_EQ(first->events[1].type, "payment.captured");
  EXPECT_EQ(first->state.checks[0].status, CheckStatus::Locked);
  // 4 730 000 - 1 000 000 = 3 730 000.
  const Tiyin left = remainingOf(card.grandTotal, first->state.checks[0]);
  EXPECT_EQ(left, 3'730'000);

  // Card for the rest: no rounding anywhere.
  const auto byCard = takePart(first->state, "c1", "p2",
                               *planPart(TenderType::Card, 9'999'999, left, CASH_ROUNDING_UNIT), ctx.context());
  // 9 999 999 was asked, but the closing payable is 1 000 000 + 3 730 000, so the card took only
  // what was left.
  ASSERT_TRUE(byCard);
  // The check is already locked, so only payment.captured and check.closed follow.
  ASSERT_EQ(byCard->events.size(), 2u) << "no second check.locked";
  EXPECT_EQ(byCard->events[1].type, "check.closed");
  EXPECT_EQ(byCard->events[1].payload["totals"]["rounding_amount"], 0);
  EXPECT_EQ(byCard->events[1].payload["totals"]["payable"], 4'730'000);
  EXPECT_EQ(byCard->state.checks[0].status, CheckStatus::Paid);

  // Cash for the rest instead: the closing part is rounded, and so are the totals.
  const auto byCash = takePart(first->state, "c1", "p3",
                               *planPart(TenderType::Cash, 4'000'000, left, CASH_ROUNDING_UNIT), ctx.context());
  // byCash starts from first->state just as byCard did, so the two are alternative endings.
  ASSERT_TRUE(byCash);
  const auto& captured = byCash->events[0].payload;
  // 3 730 000 is paid as 3 700 000 (rounding -30 000). 4 000 000 handed over minus 3 700 000 gives
  // 300 000 in change.
  EXPECT_EQ(captured["amount"], 3'700'000);
  EXPECT_EQ(captured["rounding_amount"], -30'000);
  EXPECT_EQ(captured["change_amount"], 300'000);
  const auto& totals = byCash->events[1].payload["totals"];
  EXPECT_EQ(totals["grand_total"], 4'730'000);
  EXPECT_EQ(totals["rounding_amount"], -30'000);
  // 4 730 000 - 30 000 = 4 700 000, which is 1 000 000 in cash plus 3 700 000.
  EXPECT_EQ(totals["payable"], 4'700'000);
  EXPECT_EQ(paidSum(byCash->state.checks[0].payments), totals["payable"].get<Tiyin>());

  EXPECT_FALSE(takePart(byCash->state, "c1", "p4", *planPart(TenderType::Card, 1, 1, 0), ctx.context()))
      << "a paid check takes no payment";
  // first->state already books "p1", so the id is refused even on a still-locked check.
  EXPECT_FALSE(takePart(first->state, "c1", "p1", *planPart(TenderType::Card, 1, 5, 0), ctx.context()))
      << "a payment id already booked";
}

// Three lines of 100 tiyin with 12 % tax inside: refunded one by one, the
// proportional tax of the last one would lose a tiyin; the last refund takes
// what is left of every figure instead.
TEST(OrderSplit, TheLastRefundTakesTheRemainder) {
  OrderDetail detail;
  // Tax is inside the price at 1 200 bp, with no service charge and no cash rounding.
  detail.calc = CheckConfig{.taxRateBp = 1'200, .taxInclusive = true, .serviceChargeBp = 0, .cashRoundingUnit = 0};
  for (const char* id : {"a", "b", "c"}) {
    DetailLine line;
    line.id = id;
    line.checkId = "c1";
    line.unitPrice = 100;
    detail.lines.push_back(line);
  }
  const CalcResult whole = checkCalc(detail, "c1", KAVROL_CHECK_CONFIG);
  // 300 × 1 200 / 11 200 ≈ 32.14, which gives 32.
  ASSERT_EQ(whole.taxAmount, 32);

  RefundAmounts sum;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string id = detail.lines[i].id;
    const RefundAmounts r = refundAmounts(detail, "c1", std::vector<std::string>{id}, KAVROL_CHECK_CONFIG);
    // Booking the refund on the line and in detail.refunds before the next round is what lets the
    // last refund see what is left.
    detail.lines[i].refundId = "r" + id;
    detail.refunds.push_back({.id = "r" + id,
                              .checkId = "c1",
                              .amount = r.refundGrandTotal,
                              .netSales = r.refundNetSales,
                              .taxAmount = r.refundTax,
                              .serviceCharge = r.refundServiceCharge});
    sum.refundTax += r.refundTax;
    sum.refundGrandTotal += r.refundGrandTotal;
    sum.refundNetSales += r.refundNetSales;
    if (i == 2) {
      // Each 100 carries about 10.71 tax, so 11 each time; the first two take 22, and the last
      // gets 32 - 22 = 10.
      EXPECT_EQ(r.refundTax, 10) << "a proportional share would be 11";
    }
  }
  EXPECT_EQ(sum.refundTax, whole.taxAmount);
  EXPECT_EQ(sum.refundGrandTotal, whole.grandTotal);
  EXPECT_EQ(sum.refundNetSales, whole.netSales);
}

TEST(OrderSplit, PerPersonFigure) {
  // An infinite count falls back to 2.
  EXPECT_EQ(clampPeople(std::numeric_limits<double>::infinity()), 2);
  EXPECT_EQ(initialSplit(7).people, 7);
  EXPECT_FALSE(initialSplit(7).on);
  const auto share = perPerson({.on = true, .people = 3}, 100'000);
  // 100 000 / 3 = 33 333.33, shown as 33 333.
  EXPECT_EQ(share->amount, 33'333);
}

}  // namespace
}  // namespace kavrol
