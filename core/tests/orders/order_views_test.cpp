/*
 * Checks the read-only views an order offers over the check calculation: cached totals, per-tender
 * payable amounts, the input handed to the calculation, grouped check rows, pending banquet items
 * and dishes under stop. Most tests build an order with the same mutators the app uses (addLine,
 * voidLine and the with… setters), each of which returns a new state, and then read one view of
 * it. The worked example is reused so its numbers can be traced by hand through totals and the
 * calculation input.
 */
#include "kavrol/orders/order_views.hpp"

#include <gtest/gtest.h>

#include "kavrol/money/check_config.hpp"
#include "order_fixtures.hpp"

namespace kavrol {
namespace {

using test::dish;
using test::order;

// The calculation's first worked example as an order: 2 × 4 500 000 and
// 1 × 3 000 000 with a modifier of +500 000, 10 % off the check, service
// 1 000 bp, tax 1 200 bp inside the prices.
OrderState workedExample() {
  OrderState s = order();
  s = addLine(s, dish("l1"), 2)->state;
  LineItem second = dish("l2", 3'000'000, "lagman");
  second.modifiers = {{"m1", "g1", "Pishloq", 500'000}};
  s = addLine(s, second)->state;
  return *withCheckDiscount(s, "c1", percentOff(1'000));
}

TEST(OrderViews, TotalsComeFromTheCalculation) {
  const OrderState s = workedExample();
  const CalcResult& all = totals(s);
  // l1 gives 2 × 4 500 000 = 9 000 000 and l2 gives 3 000 000 + 500 000 = 3 500 000, so the
  // subtotal is 12 500 000.
  EXPECT_EQ(all.subtotal, 12'500'000);
  // Ten percent of 12 500 000 is 1 250 000, split in proportion to each line's value: 900 000 and
  // 350 000.
  EXPECT_EQ(all.checkDiscountShares, (std::vector<Tiyin>{900'000, 350'000}));
  // The service charge is taken after the check discount: 1 000 bp of 12 500 000 − 1 250 000 = 11
  // 250 000 is 1 125 000.
  EXPECT_EQ(all.serviceCharge, 1'125'000);
  // The tax is extracted from the inclusive total: 12 375 000 × 1 200 / 11 200 = 1 325 892.86,
  // which rounds to 1 325 893.
  EXPECT_EQ(all.taxAmount, 1'325'893);
  // 11 250 000 net plus 1 125 000 service; the tax adds nothing because it is already inside the
  // prices.
  EXPECT_EQ(all.grandTotal, 12'375'000);

  // paymentTotals reruns the calculation for one tender, and for cash it adds 25 000 of rounding
  // to reach 12 400 000.
  const CalcResult cash = paymentTotals(s, TenderType::Cash);
  EXPECT_EQ(cash.roundingAmount, 25'000);
  EXPECT_EQ(cash.payable, 12'400'000);
  EXPECT_EQ(paymentTotals(s, TenderType::Card).payable, 12'375'000) << "only cash is rounded";

  // Lines at their price after their own discount, the check discount shown apart.
  const CalcResult& lines = lineTotals(s);
  // lineTotals leaves the check discount out, so each line keeps its own net of 9 000 000 and 3
  // 500 000.
  EXPECT_EQ(lines.lineFinalNet, (std::vector<Tiyin>{9'000'000, 3'500'000}));
  EXPECT_EQ(lines.checkDiscountTotal, 0);
}

TEST(OrderViews, TotalsAreCachedPerStateAndSettings) {
  OrderState s = workedExample();
  // Without its own configuration snapshot, the state is priced with whatever currentCalc returns
  // when it is read.
  s.calc.reset();  // the tenant's current settings
  const CheckConfig before = currentCalc();
  const CalcResult* first = &totals(s);
  EXPECT_EQ(first, &totals(s)) << "an unchanged state answers from its cache";
  EXPECT_EQ(first->serviceCharge, 0);

  ASSERT_TRUE(setTenantCalc(test::TEST_CONFIG));
  // The cache is keyed on the settings as well, so switching the tenant configuration forces a
  // fresh calculation with the 1 000 bp service.
  EXPECT_EQ(totals(s).serviceCharge, 1'125'000) << "new tenant settings are never answered from the cache";
  setTenantCalc(before);

  const OrderState copy = s;
  EXPECT_FALSE(copy.memo.totals) << "a copy starts without the cache of its source";
  // Setting l2's quantity to 2 moves the subtotal from 12 500 000 to 16 000 000, so a stale cache
  // would show up as equal subtotals.
  const OrderState next = *withLineQty(s, "l2", 2);
  EXPECT_NE(totals(next).subtotal, totals(s).subtotal);
}

TEST(OrderViews, CalculationInput) {
  OrderState s = workedExample();
  // A takeaway line is exempt from the service charge, which the first input line must show.
  s = *withLineTakeaway(s, "l1", true);
  // l3 is added and voided at once, so it stays in the state but must be absent from the input.
  s = *voidLine(addLine(s, dish("l3"))->state, "l3");
  s = *withLineDiscount(s, "l2", amountOff(100));
  // The configuration passed here supplies the service rate and the tax rate that each line
  // carries.
  const CalcInput in = toCalcInput(s, test::TEST_CONFIG);
  ASSERT_EQ(in.lines.size(), 2u) << "voided lines are not billed";
  EXPECT_TRUE(in.lines[0].serviceExempt);
  EXPECT_FALSE(in.lines[1].serviceExempt);
  EXPECT_EQ(in.lines[1].modifiers, (std::vector<Tiyin>{500'000}));
  EXPECT_EQ(in.lines[1].discount->value, 100);
  EXPECT_EQ(in.lines[0].taxBp, 1'200);
  EXPECT_EQ(in.checkDiscount->valueBp, 1'000);
  EXPECT_EQ(in.serviceChargeBp, 1'000);
  EXPECT_FALSE(in.payment);
  EXPECT_EQ(billableLines(s).size(), 2u);
  // With "c9" as the second argument no line is returned, while the one-argument form returns both
  // billable lines.
  EXPECT_EQ(billableLines(s, "c9").size(), 0u);
}

TEST(OrderViews, LineBaseAndPreviewPrice) {
  OrderLine line;
  line.qty = 2;
  line.unitPrice = 30'000;
  line.modifiers = {{"m1", "g1", "x", 5'000}};
  line.discount = amountOff(1'000);
  // 2 × (30 000 + 5 000) = 70 000; the 1 000 amount discount is not subtracted.
  EXPECT_EQ(lineBase(line), 70'000) << "without its own discount";
  // One unit plus its 5 000 modifier gives 35 000; the tax rate leaves it unchanged because tax is
  // inside the price.
  EXPECT_EQ(previewPrice(30'000, 1'200, line.modifiers), 35'000);
}

TEST(OrderViews, GroupingLinesForDisplay) {
  OrderState s = order();
  // Adds a default dish under the given id, then takes the changed state only when the change
  // returns one, so keep leaves the line exactly as added.
  const auto add = [&](const char* id, auto change) {
    s = addLine(s, dish(id))->state;
    if (auto next = change(s, id)) s = *next;
  };
  const auto keep = [](const OrderState&, const char*) { return std::optional<OrderState>(); };
  add("a", keep);
  add("b", keep);  // two taps of the same dish: one row
  add("n", [](const OrderState& x, const char* id) { return withLineNote(x, id, "hot"); });
  add("d", [](const OrderState& x, const char* id) { return withLineDiscount(x, id, percentOff(1'000)); });
  add("t", [](const OrderState& x, const char* id) { return withLineTakeaway(x, id, true); });
  add("c", [](const OrderState& x, const char* id) { return withLineComp(x, id, true); });
  add("k", [](const OrderState& x, const char*) {
    OrderState next = x;
    next.lines.back().courseNo = 2;
    return std::optional(next);
  });
  add("p", [](const OrderState& x, const char* id) { return voidLine(x, id, VoidStage::PreSend); });
  add("v", [](const OrderState& x, const char* id) { return voidLine(x, id, VoidStage::PostSend); });

  // Rows are keyed by the first line id they hold; lines that differ in note, discount, takeaway,
  // comp or course each get a row of their own.
  const auto rows = groupLines(s, totals(s));
  std::vector<std::string> keys;
  for (const CheckRow& row : rows) keys.push_back(row.key);
  // p, voided before sending, has no row at all, while v, voided after sending, still has one.
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "n", "d", "t", "c", "k", "v"}));
  EXPECT_EQ(rows[0].lineIds, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rows[0].qty, 2);
  EXPECT_EQ(rows[0].lastQty, 1);
  EXPECT_EQ(rows[0].amount, 9'000'000);
  // 4 500 000 less its 10 % line discount is 4 050 000.
  EXPECT_EQ(rows[2].amount, 4'050'000) << "after the line's own discount";
  EXPECT_EQ(rows[4].amount, 0) << "a comp";
  EXPECT_EQ(rows[5].courseNo, 2);
  EXPECT_EQ(rows[6].status, LineStatus::Voided);
  EXPECT_EQ(rows[6].amount, 4'500'000) << "a void after sending shows what was voided";
  EXPECT_EQ(rows[1].note, "hot");
}

TEST(OrderViews, PendingBanquetItems) {
  OrderState s = order();
  // Two items are waiting for banquet lines: a hall fee without a price, and a free-text cake at
  // 900 000 with 1 200 bp tax.
  s.banquetPending = {{"bq:hall_fee", BanquetKind::HallFee, "Zal", 1, std::nullopt, 0},
                      {"bq:line:7", BanquetKind::FreeText, "Tort", 1, 900'000, 1'200}};
  CustomLineItem fee;
  fee.lineId = "x1";
  fee.name = "Zal";
  fee.unitPrice = 2'000'000;
  fee.customRef = "bq:hall_fee";
  // The custom line's customRef equals the hall fee's ref, which marks that item as taken.
  const OrderState taken = addCustomLine(s, fee)->state;
  ASSERT_EQ(pendingBanquet(taken).size(), 1u) << "a live banquet line takes its item";
  EXPECT_EQ(pendingBanquet(taken)[0].ref, "bq:line:7");

  // A void after sending keeps the line in the order, but the line is no longer live.
  OrderState voided = *voidLine(taken, "x1", VoidStage::PostSend);
  voided.banquetPending.erase(voided.banquetPending.begin());  // the hub's snapshot no longer lists it
  const auto back = pendingBanquet(voided);
  // The item is rebuilt from the voided line itself and placed after the items still in the
  // snapshot, so it carries the line's price of 2 000 000.
  ASSERT_EQ(back.size(), 2u) << "voiding the banquet line brings its item back";
  EXPECT_EQ(back[1].ref, "bq:hall_fee");
  EXPECT_EQ(back[1].kind, BanquetKind::HallFee);
  EXPECT_EQ(back[1].unitPrice, 2'000'000);
}

TEST(OrderViews, DishesStoppedInOrders) {
  OrderMap orders;
  orders["o1"] = order({dish("a"), dish("b"), dish("c", 1, "somsa")});
  // o2's only line d is voided, so its dish cannot count.
  orders["o2"] = *voidLine(order({dish("d")}, "o2", "d1"), "d");
  // Only adana and somsa appear in live lines; other appears in no order.
  const auto stopped = stoppedInOrders(orders, {"adana", "somsa", "other"});
  ASSERT_EQ(stopped.size(), 2u) << "once per order and dish; voided lines do not count";
  EXPECT_EQ(stopped[0].orderId, "o1");
  // a and b are both the default dish adana, yet o1 lists it only once.
  EXPECT_EQ(stopped[0].name, "adana");
  EXPECT_EQ(stopped[1].name, "somsa");
}

}  // namespace
}  // namespace kavrol
