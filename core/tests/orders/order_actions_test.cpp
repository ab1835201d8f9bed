/*
 * Tests the order actions. Each takes an OrderState and returns a new state, or none when it
 * refuses. Small builders compose starting states from the shared fixtures, and `after` flags any
 * preparing step that was refused. The refusal table pairs a state with one rejected action and
 * compares the state's JSON before and after, to show that nothing changed. The remaining tests
 * walk the accepted paths: adding and editing lines, checks, discounts and payments, tables,
 * guests, servers and shares, moving lines between orders, and merging orders.
 */
#include "kavrol/orders/order_actions.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "order_fixtures.hpp"

namespace kavrol {
namespace {

using test::dish;
using test::json;
using test::order;

using Act = std::function<std::optional<OrderState>(const OrderState&)>;

// Preparing a state: the named step must be taken (a refused step would make
// the case test something else).
OrderState after(const OrderState& s, const Act& step) {
  // A refused step records a failure and hands back the input, so the following case still runs,
  // with the failure already shown.
  auto next = step(s);
  EXPECT_TRUE(next.has_value()) << "a preparing step was refused";
  return next ? std::move(*next) : s;
}

// l1 is an "adana" at 4 500 000 and l2 a "lagman" at 3 000 000, both on check c1.
OrderState twoDishes() { return order({dish("l1"), dish("l2", 3'000'000, "lagman")}); }
OrderState locked() { return *lockCheck(twoDishes(), "c1"); }
OrderState withSent() {
  // l2 is voided at the post-send stage; the cases use it as the voided line.
  return after(twoDishes(), [](const OrderState& s) { return voidLine(s, "l2", VoidStage::PostSend); });
}

OrderState withCustom() {
  CustomLineItem item;
  item.lineId = "x1";
  item.name = "Zal";
  item.unitPrice = 1'000'000;
  // EmptyOrderAndLines shows that a custom line enters with status Sent, which is why several
  // actions on x1 are refused.
  return addCustomLine(twoDishes(), item)->state;
}

OrderState withServers(int n) {
  OrderState s = twoDishes();
  // The fixture order is opened by w1, so servers w2..wn are added to reach n.
  for (int i = 2; i <= n; ++i)
    s = after(s, [i](const OrderState& x) { return withServer(x, "w" + std::to_string(i)); });
  return s;
}

PaymentPart payment(std::string id, Tiyin amount) {
  PaymentPart p;
  p.id = std::move(id);
  p.tender = TenderType::Card;
  // A card payment whose received amount equals its amount.
  p.amount = p.received = amount;
  return p;
}

// l2 moves onto a new check c2, leaving l1 on c1.
OrderState secondCheck() { return splitByLines(twoDishes(), "c2", std::vector<std::string>{"l2"})->state; }

// Every refusal answers none, and the state it was given is untouched.
TEST(OrderActions, RefusalsChangeNothing) {
  struct Case {
    const char* why;
    OrderState state;
    Act act;
  };
  const std::vector<std::string> none, repeated{"l1", "l1"}, l1{"l1"};
  const Case cases[] = {
      {"a line id already used", twoDishes(),
       [](const OrderState& s) {
         auto r = addLine(s, dish("l1"));
         // addLine returns a result that holds a state, so it is unwrapped to fit Act.
         return r ? std::optional(r->state) : std::nullopt;
       }},
      {"quantity 0", twoDishes(), [](const OrderState& s) { return withLineQty(s, "l1", 0); }},
      {"quantity 1000", twoDishes(), [](const OrderState& s) { return withLineQty(s, "l1", 1'000); }},
      {"quantity 2.5", twoDishes(), [](const OrderState& s) { return withLineQty(s, "l1", 2.5); }},
      {"the same quantity", twoDishes(), [](const OrderState& s) { return withLineQty(s, "l1", 1); }},
      {"quantity of a voided line", withSent(), [](const OrderState& s) { return withLineQty(s, "l2", 2); }},
      {"quantity of a free-form line", withCustom(), [](const OrderState& s) { return withLineQty(s, "x1", 2); }},
      {"quantity on a locked check", locked(), [](const OrderState& s) { return withLineQty(s, "l1", 2); }},
      {"quantity of an unknown line", twoDishes(), [](const OrderState& s) { return withLineQty(s, "nope", 2); }},
      {"note of a free-form (sent) line", withCustom(),
       [](const OrderState& s) { return withLineNote(s, "x1", "hot"); }},
      {"blank note where there is none", twoDishes(),
       [](const OrderState& s) { return withLineNote(s, "l1", " \t "); }},
      {"note on a locked check", locked(), [](const OrderState& s) { return withLineNote(s, "l1", "hot"); }},
      {"takeaway: the same flag", twoDishes(), [](const OrderState& s) { return withLineTakeaway(s, "l1", false); }},
      {"takeaway of a free-form line", withCustom(),
       [](const OrderState& s) { return withLineTakeaway(s, "x1", true); }},
      {"takeaway of a voided line", withSent(), [](const OrderState& s) { return withLineTakeaway(s, "l2", true); }},
      {"line discount of a voided line", withSent(),
       [](const OrderState& s) { return withLineDiscount(s, "l2", percentOff(1'000)); }},
      {"line discount on a locked check", locked(),
       [](const OrderState& s) { return withLineDiscount(s, "l1", percentOff(1'000)); }},
      {"comp: the same flag", twoDishes(), [](const OrderState& s) { return withLineComp(s, "l1", false); }},
      {"comp of a free-form line", withCustom(), [](const OrderState& s) { return withLineComp(s, "x1", true); }},
      {"check discount on a locked check", locked(),
       [](const OrderState& s) { return withCheckDiscount(s, "c1", percentOff(1'000)); }},
      {"check discount on an unknown check", twoDishes(),
       [](const OrderState& s) { return withCheckDiscount(s, "c9", percentOff(1'000)); }},
      {"locking a locked check", locked(), [](const OrderState& s) { return lockCheck(s, "c1"); }},
      {"paying a paid check", *payCheck(locked(), "c1"), [](const OrderState& s) { return payCheck(s, "c1"); }},
      {"a payment id already booked, on another check",
       after(*lockCheck(secondCheck(), "c2"),
             [](const OrderState& s) { return withPayment(s, "c2", payment("p1", 10)); }),
       [](const OrderState& s) { return withPayment(s, "c1", payment("p1", 10)); }},
      {"a payment on an unknown check", twoDishes(),
       [](const OrderState& s) { return withPayment(s, "c9", payment("p1", 1)); }},
      {"removing a payment of a paid check", *payCheck(*withPayment(locked(), "c1", payment("p1", 10)), "c1"),
       [](const OrderState& s) { return withoutPayment(s, "c1", "p1"); }},
      {"removing an unknown payment", locked(), [](const OrderState& s) { return withoutPayment(s, "c1", "p9"); }},
      {"a plan on a paid check", *payCheck(locked(), "c1"),
       [](const OrderState& s) { return withSplitPlan(s, "c1", SplitPlanState{}); }},
      {"split: no line qualifies", withSent(),
       [](const OrderState& s) {
         // l2 is voided and "nope" does not exist, so no line can move.
         auto r = splitByLines(s, "c2", std::vector<std::string>{"l2", "nope"});
         return r ? std::optional(r->state) : std::nullopt;
       }},
      {"split: the check id exists", twoDishes(),
       [](const OrderState& s) {
         auto r = splitByLines(s, "c1", std::vector<std::string>{"l1"});
         return r ? std::optional(r->state) : std::nullopt;
       }},
      {"split: lines on a locked check", locked(),
       [](const OrderState& s) {
         auto r = splitByLines(s, "c2", std::vector<std::string>{"l1"});
         return r ? std::optional(r->state) : std::nullopt;
       }},
      {"a table already there", twoDishes(), [](const OrderState& s) { return withTable(s, "t1"); }},
      {"the only table", twoDishes(), [](const OrderState& s) { return withoutTable(s, "t1"); }},
      {"guests 0", twoDishes(), [](const OrderState& s) { return withGuestCount(s, 0); }},
      {"guests 201", twoDishes(), [](const OrderState& s) { return withGuestCount(s, 201); }},
      {"the same guests", twoDishes(), [](const OrderState& s) { return withGuestCount(s, 2); }},
      {"no guest to detach", twoDishes(), [](const OrderState& s) { return withGuest(s, std::nullopt); }},
      {"the same order note after trimming", *withOrderNote(twoDishes(), "VIP"),
       [](const OrderState& s) { return withOrderNote(s, "  VIP\u00a0"); }},
      {"a server already there", twoDishes(), [](const OrderState& s) { return withServer(s, "w1"); }},
      {"a fifth server", withServers(4), [](const OrderState& s) { return withServer(s, "w5"); }},
      {"a server once a check is locked", locked(), [](const OrderState& s) { return withServer(s, "w2"); }},
      {"shares summing to 9 999", withServers(2),
       [](const OrderState& s) {
         // Shares are in basis points and must add up to 10 000; these come to 9 999.
         return withShares(s, std::vector<ServerShare>{{"w1", 5'000}, {"w2", 4'999}});
       }},
      {"shares naming a helper", *withServer(withServers(2), "h1", ServerRole::Helper),
       [](const OrderState& s) {
         return withShares(s, std::vector<ServerShare>{{"w1", 5'000}, {"h1", 5'000}});
       }},
      {"shares naming one sharer twice", withServers(2),
       [](const OrderState& s) {
         return withShares(s, std::vector<ServerShare>{{"w1", 5'000}, {"w1", 5'000}});
       }},
      {"a negative share", withServers(2),
       [](const OrderState& s) {
         return withShares(s, std::vector<ServerShare>{{"w1", 12'000}, {"w2", -2'000}});
       }},
      {"back to equal when already equal", withServers(2),
       [](const OrderState& s) { return withShares(s, std::nullopt); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The state is compared as JSON, the way the page sees it, which covers every field at once.
    const auto before = json(c.state);
    EXPECT_FALSE(c.act(c.state).has_value());
    EXPECT_EQ(json(c.state), before);
  }
}

TEST(OrderActions, EmptyOrderAndLines) {
  const OrderState s = order();
  // A fresh order shows the fixture defaults: one open check, one table, two guests and opener w1.
  EXPECT_EQ(json(s), api::Json::parse(R"({"orderId":"o1","checks":[{"checkId":"c1","status":"open"}],
    "tableIds":["t1"],"guestCount":2,"openedAt":1765584000000,"servers":["w1"],"lines":[],
    "calc":{"taxRateBp":1200,"taxInclusive":true,"serviceChargeBp":1000,"cashRoundingUnit":100000}})"));
  // Without an opener id, the order starts with no server.
  EXPECT_TRUE(emptyOrder("o2", "c", {}, 1, 0).servers.empty());

  LineItem item = dish("l1");
  item.modifiers = {{"m1", "g1", "Pishloq", 500'000}};
  item.note = "";
  item.checkId = "no-such-check";
  // The third argument sets the quantity to 2.
  const auto added = addLine(s, item, 2);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->line.status, LineStatus::New);
  EXPECT_EQ(added->line.checkId, "c1") << "an unknown check falls back to the first open one";
  EXPECT_EQ(added->line.qty, 2);
  EXPECT_FALSE(added->line.note) << "an empty note is no note";
  // The line inside the new state matches the returned line exactly.
  EXPECT_EQ(json(added->state)["lines"][0], api::toJson(added->line));

  CustomLineItem custom;
  custom.lineId = "x1";
  custom.name = "Zal";
  // A custom line takes a fractional quantity such as 1.5, while withLineQty refuses 2.5 on a
  // dish.
  custom.qty = 1.5;
  custom.unitPrice = 100;
  custom.customRef = "bq:hall_fee";
  const auto free = addCustomLine(added->state, custom);
  ASSERT_TRUE(free);
  // The menu item id is built from the line id.
  EXPECT_EQ(free->line.menuItemId, "custom:x1");
  EXPECT_EQ(free->line.status, LineStatus::Sent);
  EXPECT_TRUE(free->line.custom);
  EXPECT_EQ(free->state.lines.size(), 2u);
}

TEST(OrderActions, LineEdits) {
  const OrderState s = twoDishes();
  EXPECT_EQ(withLineQty(s, "l1", 3)->lines[0].qty, 3);

  // Trimming also removes the ideographic space at the end.
  const OrderState noted = *withLineNote(s, "l1", "  achchiq emas \u3000");
  EXPECT_EQ(noted.lines[0].note, "achchiq emas");
  EXPECT_FALSE(withLineNote(noted, "l1", "")->lines[0].note) << "an empty text removes the note";

  const OrderState voided = *voidLine(s, "l1");
  EXPECT_EQ(voided.lines[0].status, LineStatus::Voided);
  EXPECT_EQ(voided.lines[0].voidStage, VoidStage::PreSend);
  EXPECT_FALSE(voidLine(voided, "l1", VoidStage::PostSend)) << "voided is final";

  // A 500 bp discount is replaced by the comp, which sets the discount to COMP_BP.
  const OrderState comped = *withLineComp(*withLineDiscount(s, "l1", percentOff(500)), "l1", true);
  EXPECT_TRUE(comped.lines[0].comped);
  EXPECT_EQ(comped.lines[0].discount->valueBp, COMP_BP);
  const OrderState uncomped = *withLineComp(comped, "l1", false);
  EXPECT_FALSE(uncomped.lines[0].comped);
  EXPECT_FALSE(uncomped.lines[0].discount) << "taking the comp back removes any line discount";

  const auto amount = amountOff(20'000);
  EXPECT_EQ(withLineDiscount(s, "l1", amount)->lines[0].discount->value, 20'000);
  // A zero amount clears the discount instead of storing it.
  EXPECT_FALSE(withLineDiscount(*withLineDiscount(s, "l1", amount), "l1", amountOff(0))->lines[0].discount);
  // Unlike the same-flag edits, clearing with nullopt is accepted even when there is no discount.
  EXPECT_TRUE(withLineDiscount(s, "l1", std::nullopt)) << "removing is always a new state";
  EXPECT_TRUE(withLineTakeaway(s, "l1", true)->lines[0].takeaway);
}

TEST(OrderActions, ChecksAndPayments) {
  const OrderState s = twoDishes();
  EXPECT_EQ(primaryCheckId(s), "c1");
  EXPECT_EQ(openCheckId(s), "c1");

  // l1 and l2 both move in the order the lines hold, whatever the list order; "nope" is skipped.
  const auto split = splitByLines(s, "c2", std::vector<std::string>{"l2", "l1", "nope"});
  ASSERT_TRUE(split);
  EXPECT_EQ(split->moved, (std::vector<std::string>{"l1", "l2"})) << "moved in line order";
  EXPECT_EQ(split->state.checks.size(), 2u);
  EXPECT_EQ(split->state.lines[0].checkId, "c2");

  const OrderState discounted = *withCheckDiscount(s, "c1", percentOff(1'000));
  EXPECT_EQ(discountOf(discounted)->valueBp, 1'000);
  // A 0 % discount removes the check's entry.
  EXPECT_FALSE(withCheckDiscount(discounted, "c1", percentOff(0))->discounts.count("c1"));
  const OrderState two = splitByLines(discounted, "c2", std::vector<std::string>{"l2"})->state;
  // With two checks, discountOf needs a check id to answer.
  EXPECT_FALSE(discountOf(two)) << "two checks: no check named, no discount";
  EXPECT_EQ(discountOf(two, "c1")->valueBp, 1'000);

  const OrderState lockedState = *lockCheck(s, "c1");
  // A locked check no longer counts as the open check.
  EXPECT_FALSE(openCheckId(lockedState));
  const OrderState paid = *withPayment(lockedState, "c1", payment("p1", 7'500'000));
  EXPECT_EQ(withoutPayment(paid, "c1", "p1")->checks[0].payments.size(), 0u);
  // Removing the payment leaves the check locked; it does not reopen it.
  EXPECT_EQ(withoutPayment(paid, "c1", "p1")->checks[0].status, CheckStatus::Locked);
  // Holding a payment does not settle the order; only payCheck does.
  EXPECT_FALSE(isSettled(paid));
  EXPECT_TRUE(isSettled(*payCheck(paid, "c1")));
}

TEST(OrderActions, TablesGuestsServersShares) {
  const OrderState s = twoDishes();
  const OrderState joined = *withTable(s, "t2");
  EXPECT_EQ(joined.tableIds, (std::vector<std::string>{"t1", "t2"}));
  // t1 can go once t2 is there, since the order keeps a table.
  EXPECT_EQ(withoutTable(joined, "t1")->tableIds, (std::vector<std::string>{"t2"}));
  // 200 guests are accepted; 201 is refused in the table.
  EXPECT_EQ(withGuestCount(s, 200)->guestCount, 200);
  EXPECT_EQ(withGuest(s, "g1")->guestId, "g1");
  // A blank note removes the existing one.
  EXPECT_FALSE(withOrderNote(*withOrderNote(s, "VIP"), " ")->note);

  EXPECT_EQ(canAddServer(s, "w1"), ServerRefusal::Duplicate);
  EXPECT_EQ(canAddServer(withServers(4), "w5"), ServerRefusal::Full);
  // With four servers, w1 is both a duplicate and over the limit, yet the locked check is what
  // gets reported.
  EXPECT_EQ(canAddServer(*lockCheck(withServers(4), "c1"), "w1"), ServerRefusal::Paid) << "checked first";
  // No refusal comes back as a false value.
  EXPECT_FALSE(canAddServer(s, "w2"));

  const OrderState two = withServers(2);
  // 7 000 + 3 000 = 10 000.
  const OrderState manual = *withShares(two, std::vector<ServerShare>{{"w2", 7'000}, {"w1", 3'000}});
  EXPECT_EQ(sharesMode(manual), SharesMode::Manual);
  const OrderState helped = *withServer(manual, "h1", ServerRole::Helper);
  EXPECT_EQ(sharesMode(helped), SharesMode::Manual) << "a helper keeps the shares";
  EXPECT_EQ(helperIds(helped), (std::vector<std::string>{"h1"}));
  EXPECT_EQ(sharerIds(helped), (std::vector<std::string>{"w1", "w2"}));
  EXPECT_EQ(sharesMode(*withServer(helped, "w3")), SharesMode::Equal) << "a new server brings back equal shares";
  EXPECT_EQ(sharesMode(*withShares(manual, std::nullopt)), SharesMode::Equal);
}

TEST(OrderActions, MovingLines) {
  const OrderState from = twoDishes();
  // The target is order o2 with check d1 at table t2, and it already holds k1.
  const OrderState to = order({dish("k1")}, "o2", "d1", "t2");

  const auto moved = moveLine(*withLineNote(from, "l1", "hot"), to, "l1");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->from.lines.size(), 1u);
  ASSERT_EQ(moved->to.lines.size(), 2u);
  EXPECT_EQ(moved->to.lines[1].checkId, "d1");
  EXPECT_EQ(moved->to.lines[1].note, "hot") << "the line keeps its note";

  struct Refused {
    const char* why;
    OrderState from, to;
    std::vector<std::string> lineIds;
  };
  const Refused refused[] = {
      {"the same order", from, from, {"l1"}},
      {"an empty list", from, to, {}},
      {"a repeated id", from, to, {"l1", "l1"}},
      {"one of three voided", *voidLine(addLine(from, dish("l3"))->state, "l2"), to, {"l1", "l2", "l3"}},
      {"a missing line", from, to, {"l1", "nope"}},
      {"a locked source check", *lockCheck(from, "c1"), to, {"l1"}},
      {"no open check on the target", from, *lockCheck(to, "d1"), {"l1"}},
      {"the target already holds the id", from, order({dish("l1")}, "o2", "d1"), {"l1"}},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.why);
    EXPECT_FALSE(moveLines(r.from, r.to, r.lineIds));
  }

  // Every line leaves, so the source is cancelled. k1 stays first in the target, and l2 then l1
  // follow it.
  const auto all = moveLines(from, to, std::vector<std::string>{"l2", "l1"});
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->sourceCancelled);
  EXPECT_EQ(all->to.lines[1].lineId, "l2") << "lines arrive in the order of the list";
  // One of two lines leaves, so the source stays.
  EXPECT_FALSE(moveLines(from, to, std::vector<std::string>{"l1"})->sourceCancelled);
}

TEST(OrderActions, MergingOrders) {
  // The source carries a helper, a voided line, a check discount and a note, to show which of
  // these a merge keeps.
  OrderState from = *withServer(order({dish("l1"), dish("l2")}, "o2", "d1", "t2"), "h1", ServerRole::Helper);
  from = *voidLine(from, "l2");
  from = *withCheckDiscount(from, "d1", percentOff(500));
  from = *withOrderNote(from, "VIP");
  const OrderState into = order({dish("k1")}, "o1", "c1", "t1");

  EXPECT_EQ(canMergeOrders(from, from), MergeRefusal::Same);
  // Locking the source's only check makes it inactive for merging.
  EXPECT_EQ(canMergeOrders(*lockCheck(from, "d1"), into), MergeRefusal::Inactive);
  const OrderState twoChecks = *lockCheck(splitByLines(into, "c2", std::vector<std::string>{"k1"})->state, "c2");
  // A locked second check in the target refuses the merge with Payments.
  EXPECT_EQ(canMergeOrders(from, twoChecks), MergeRefusal::Payments);

  const OrderState merged = *mergeOrders(from, into);
  ASSERT_EQ(merged.lines.size(), 2u) << "only live lines are carried";
  // k1 stays first; voided l2 is dropped, and l1 moves onto the target's check c1.
  EXPECT_EQ(merged.lines[1].lineId, "l1");
  EXPECT_EQ(merged.lines[1].checkId, "c1");
  EXPECT_EQ(merged.tableIds, (std::vector<std::string>{"t1", "t2"}));
  // 2 + 2 guests.
  EXPECT_EQ(merged.guestCount, 4);
  // Both orders were opened by w1, yet w1 appears once; the helper h1 follows.
  EXPECT_EQ(merged.servers, (std::vector<std::string>{"w1", "h1"}));
  EXPECT_EQ(helperIds(merged), (std::vector<std::string>{"h1"}));
  EXPECT_TRUE(merged.discounts.empty()) << "the check discount of the source is not carried";
  EXPECT_FALSE(merged.note);
}

}  // namespace
}  // namespace kavrol
