#include "kavrol/orders/order_replay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "case_runner.hpp"
#include "kavrol/boundary/json_read.hpp"
#include "kavrol/events/order_events.hpp"
#include "kavrol/money/split_plan.hpp"
#include "kavrol/orders/courses.hpp"
#include "kavrol/orders/order_views.hpp"
#include "kavrol/orders/takeaway.hpp"
#include "kavrol/text/utc_time.hpp"
#include "order_fixtures.hpp"

namespace kavrol {
namespace {

using test::json;

// The worked examples and edges of the replay, through the JSON boundary as
// the page calls it.
TEST(OrderReplay, SharedCaseTable) { test::runCaseTable("replay.json", 30); }

// Every action of a waiter or cashier applied the way the screens apply it:
// the state function first, then, only when it changed something, the
// event built by the catalogue. The open orders it keeps must be exactly what
// the replay rebuilds from its events.
class Terminal {
 public:
  // Every id the terminal makes starts with `prefix`, so that two terminals
  // never make the same one.
  explicit Terminal(std::uint64_t seed, std::string prefix = "") : gen_(seed), prefix_(std::move(prefix)) {}

  const OrderMap& orders() const { return orders_; }
  const std::vector<PosEvent>& events() const { return events_; }

  void randomAction() {
    if (orders_.empty() || chance(8)) return openOrder();
    OrderState& s = pickOrder();
    switch (below(24)) {
      case 0:
      case 1:
      case 2: return addDish(s);
      case 3: return addCustom(s);
      case 4:
        pickLine(s);
        return take(s, voidLine(s, lastLine_, lastStage_), [&](const OrderState&) {
          return lineVoidedEvent(s.orderId, {.lineId = lastLine_, .stage = lastStage_}, context());
        });
      case 5: {
        const std::int64_t qty = between(0, 4);
        return take(s, withLineQty(s, pickLine(s), double(qty)), [&](const OrderState&) {
          return lineQtyChangedEvent(s.orderId, {.lineId = lastLine_, .qty = qty}, context());
        });
      }
      case 6: {
        const std::string note = chance(3) ? "" : pick({"hot", " no onion ", "tez"});
        return take(s, withLineNote(s, pickLine(s), note), [&](const OrderState& next) {
          return lineNoteChangedEvent(s.orderId, {.lineId = lastLine_, .note = findLine(next, lastLine_)->note},
                                      context());
        });
      }
      case 7: {
        const bool flag = chance(2);
        return take(s, withLineTakeaway(s, pickLine(s), flag), [&](const OrderState&) {
          return lineTakeawaySetEvent(s.orderId, {.lineId = lastLine_, .takeaway = flag}, context());
        });
      }
      case 8: {
        const CheckDiscount d = discount();
        return take(s, withLineDiscount(s, pickLine(s), d), [&](const OrderState&) {
          return lineDiscountedEvent(s.orderId, {.lineId = lastLine_, .discount = d}, context());
        });
      }
      case 9: {
        const bool comped = chance(2);
        return take(s, withLineComp(s, pickLine(s), comped), [&](const OrderState&) {
          return lineCompedEvent(s.orderId,
                                 {.lineId = lastLine_,
                                  .comped = comped,
                                  .reason = comped ? std::optional<std::string>("guest") : std::nullopt},
                                 context());
        });
      }
      case 10: {
        const CheckDiscount d = discount();
        const std::string checkId = pickCheck(s);
        return take(s, withCheckDiscount(s, checkId, d), [&](const OrderState&) {
          return orderDiscountedEvent(s.orderId, {.checkId = checkId, .discount = d}, context());
        });
      }
      case 11: return fire(s);
      case 12: return splitLines(s);
      case 13: return splitPlan(s);
      case 14:
      case 15: return pay(s);
      case 16: return voidPayment(s);
      case 17: return servers(s);
      case 18: return tables(s);
      case 19: return guests(s);
      case 20: return moveLines(s);
      case 21: return merge(s);
      case 22: return courses(s);
      default:
        if (chance(3)) return cancel(s);
        return addDish(s);
    }
  }

 private:
  // ---- Random choices ----
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }
  std::int64_t between(std::int64_t a, std::int64_t b) {
    return std::uniform_int_distribution<std::int64_t>(a, b)(gen_);
  }
  bool chance(int oneIn) { return below(oneIn) == 0; }
  std::string pick(std::initializer_list<const char*> options) {
    return *(options.begin() + below(int(options.size())));
  }

  OrderState& pickOrder() {
    auto it = orders_.begin();
    std::advance(it, below(int(orders_.size())));
    return it->second;
  }

  // A line id of the order (or one it does not have, now and then).
  const std::string& pickLine(const OrderState& s) {
    lastLine_ = s.lines.empty() || chance(10) ? "missing" : s.lines[std::size_t(below(int(s.lines.size())))].lineId;
    lastStage_ = chance(2) ? VoidStage::PostSend : VoidStage::PreSend;
    return lastLine_;
  }

  std::string pickCheck(const OrderState& s) { return s.checks[std::size_t(below(int(s.checks.size())))].checkId; }

  CheckDiscount discount() {
    if (chance(4)) return percentOff(0);
    if (chance(2)) return percentOff(between(1, 10'000));
    return amountOff(between(1, 5'000'000));
  }

  std::string newId(const char* kind) { return prefix_ + kind + std::to_string(++counter_); }

  void drop(const OrderState& s) {
    const std::string id = s.orderId;
    orders_.erase(id);
  }

  EventContext context() {
    now_ += between(1, 90'000);
    return {.now = [t = now_] { return t; },
            .random =
                [this](std::span<std::uint8_t> out) {
                  for (auto& b : out) b = std::uint8_t(gen_());
                }};
  }

  // ---- Taking an action: the state first, the event only on a change ----

  template <class Build>
  void take(OrderState& s, std::optional<OrderState> next, Build build) {
    if (!next) return;
    events_.push_back(build(*next));
    s = std::move(*next);
  }

  void openOrder() {
    const std::string id = newId("o"), checkId = newId("c");
    OrderCreatedPayload payload{.checkId = checkId, .tableIds = {}, .guestCount = between(1, 6), .serverId = "w1"};
    std::optional<OrderTakeaway> takeaway;
    if (chance(5)) {
      payload.channel = OrderChannel::Takeaway;
      payload.note = "Aziz";
      takeaway = OrderTakeaway{"Aziz"};
    } else {
      payload.tableIds = {newId("t")};
    }
    if (chance(2)) payload.orderNumber = "T02-" + std::to_string(100'000 + counter_);
    const PosEvent e = orderCreatedEvent(id, payload, context());
    orders_.emplace(id, emptyOrder(id, checkId, payload.tableIds, payload.guestCount, now_, payload.serverId,
                                   payload.orderNumber, std::nullopt, takeaway));
    events_.push_back(e);
  }

  void addDish(OrderState& s) {
    LineItem item = test::dish(newId("l"), between(1, 50) * 10'000, pick({"adana", "lagman", "choy"}));
    if (chance(3)) item.modifiers = {{"m1", "g1", "Pishloq", between(0, 5) * 10'000}};
    if (chance(4)) item.note = "hot";
    if (chance(5)) item.takeaway = true;
    if (chance(3)) item.courseNo = between(1, 5);
    if (chance(2)) item.prepStationId = "grill";
    if (s.checks.size() > 1 && chance(2)) item.checkId = pickCheck(s);  // "+" on a row of a split check
    const auto added = addLine(s, item, double(between(1, 3)));
    const PosEvent e = lineAddedEvent(s.orderId, lineAddedPayload(added->line), context());
    s = added->state;
    events_.push_back(e);
  }

  void addCustom(OrderState& s) {
    CustomLineItem item{.lineId = newId("x"),
                        .name = "Zal",
                        .qty = between(1, 3000) / 1000.0,
                        .unitPrice = between(1, 20) * 100'000,
                        .taxRateBp = 0,
                        .checkId = openCheckId(s),
                        .note = std::nullopt,
                        .customRef = chance(2) ? std::optional<std::string>("bq:hall_fee") : std::nullopt};
    const auto added = addCustomLine(s, item);
    const PosEvent e = customLineAddedEvent(s.orderId, customLineAddedPayload(added->line), context());
    s = added->state;
    events_.push_back(e);
  }

  void fire(OrderState& s) {
    std::vector<std::string> ids;
    for (const OrderLine& l : s.lines) {
      if (l.status == LineStatus::New && chance(2)) ids.push_back(l.lineId);
    }
    take(s, markSent(s, ids),
         [&](const OrderState&) { return orderFiredEvent(s.orderId, {.lineIds = ids}, context()); });
  }

  void courses(OrderState& s) {
    const std::int64_t n = between(2, 5);
    if (chance(2)) {
      const PosEvent e = courseFiredEvent(s.orderId, {.courseNo = n}, context());
      if (auto done = withCourseFired(s, n, now_)) {
        s = std::move(done->state);
        events_.push_back(e);
      }
      return;
    }
    const std::int64_t fireAt = now_ + between(0, 30) * 60'000, gap = between(0, 30);
    take(s, withCourseScheduled(s, n, fireAt, gap), [&](const OrderState&) {
      return courseScheduledEvent(s.orderId, {.courseNo = n, .fireAt = formatUtcMs(fireAt), .gapMin = gap}, context());
    });
  }

  void splitLines(OrderState& s) {
    std::vector<std::string> ids;
    for (const OrderLine& l : s.lines) {
      if (chance(3)) ids.push_back(l.lineId);
    }
    const std::string checkId = newId("c");
    const auto split = splitByLines(s, checkId, ids);
    if (!split) return;
    events_.push_back(checkCreatedEvent({.checkId = checkId, .lineIds = split->moved}, context()));
    s = split->state;
  }

  void splitPlan(OrderState& s) {
    const std::string checkId = pickCheck(s);
    SplitRequest request;
    CheckSplitPayload payload;
    if (chance(2)) {
      request.n = between(1, 5);
      payload.n = request.n;
    } else {
      request.method = payload.method = SplitMethod::Amount;
      request.amounts = {between(0, 3'000'000)};
      payload.amounts = request.amounts;
    }
    take(s, planSplit(s, checkId, request),
         [&](const OrderState&) { return checkSplitEvent(checkId, payload, context()); });
  }

  void pay(OrderState& s) {
    const std::string checkId = pickCheck(s);
    const CheckState* check = findCheck(s, checkId);
    const TenderType tender = chance(2) ? TenderType::Cash : TenderType::Card;
    const CalcResult due = paymentTotals(s, tender, checkId);
    const Tiyin remaining = remainingOf(due.grandTotal, *check);
    const double entered = chance(3) ? double(remaining + between(0, 200'000)) : double(between(1, 2'000'000));
    std::optional<PartPlan> plan;
    if (const auto fresh = freshSplitPlan(*check, paymentTotals(s, TenderType::Card, checkId).grandTotal);
        fresh && chance(2)) {
      const std::int64_t seq = between(1, std::int64_t(fresh->parts.size()));
      plan = planSplitPart(tender, entered, remaining, splitPartLeft(*fresh, check->payments, seq), seq,
                           CASH_ROUNDING_UNIT);
    } else {
      plan = planPart(tender, entered, remaining, CASH_ROUNDING_UNIT);
    }
    if (!plan) return;
    auto taken = takePart(s, checkId, newId("p"), *plan, context());
    if (!taken) return;
    events_.insert(events_.end(), taken->events.begin(), taken->events.end());
    s = std::move(taken->state);
    if (isSettled(s)) drop(s);  // the screen lets the paid order go
  }

  void voidPayment(OrderState& s) {
    for (const CheckState& c : s.checks) {
      if (c.status != CheckStatus::Locked || c.payments.empty()) continue;
      const std::string paymentId = c.payments.back().id, checkId = c.checkId;
      return take(s, withoutPayment(s, checkId, paymentId),
                  [&](const OrderState&) { return paymentVoidedEvent(paymentId, {}, context()); });
    }
  }

  void servers(OrderState& s) {
    if (chance(2)) {
      const std::string id = pick({"w1", "w2", "w3", "w4", "w5", "h1"});
      const ServerRole role = id == "h1" ? ServerRole::Helper : ServerRole::Server;
      return take(s, withServer(s, id, role), [&](const OrderState&) {
        return serverAddedEvent(s.orderId, {.employeeId = id, .role = role}, context());
      });
    }
    std::optional<std::vector<ServerShare>> shares;
    if (!chance(3)) {
      const auto ids = sharerIds(s);
      shares.emplace();
      std::int64_t left = 10'000;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::int64_t bp = i + 1 == ids.size() ? left - (chance(5) ? 1 : 0) : between(0, left);
        shares->push_back({ids[i], bp});
        left -= bp;
      }
    }
    take(s, withShares(s, shares), [&](const OrderState&) {
      return serverSharesSetEvent(s.orderId, {.shares = shares, .reason = "split"}, context());
    });
  }

  void tables(OrderState& s) {
    if (chance(2) || s.tableIds.empty()) {
      const std::string tableId = newId("t");
      return take(s, withTable(s, tableId),
                  [&](const OrderState&) { return tableJoinedEvent(s.orderId, {tableId}, context()); });
    }
    const std::string tableId = s.tableIds.front();
    take(s, withoutTable(s, tableId),
         [&](const OrderState&) { return tableLeftEvent(s.orderId, {tableId}, context()); });
  }

  void guests(OrderState& s) {
    switch (below(3)) {
      case 0: {
        const std::int64_t n = between(0, 8);
        return take(s, withGuestCount(s, n),
                    [&](const OrderState&) { return guestsChangedEvent(s.orderId, {n}, context()); });
      }
      case 1: {
        const auto guestId = chance(2) ? std::optional<std::string>("g1") : std::nullopt;
        return take(s, withGuest(s, guestId),
                    [&](const OrderState&) { return guestSetEvent(s.orderId, {guestId}, context()); });
      }
      default: {
        const std::string note = pick({"", "VIP", " birthday "});
        return take(s, withOrderNote(s, note),
                    [&](const OrderState& next) { return orderNoteChangedEvent(s.orderId, {next.note}, context()); });
      }
    }
  }

  OrderState* otherOrder(const OrderState& s) {
    if (orders_.size() < 2) return nullptr;
    for (int tries = 0; tries < 4; ++tries) {
      OrderState& o = pickOrder();
      if (o.orderId != s.orderId) return &o;
    }
    return nullptr;
  }

  void moveLines(OrderState& s) {
    OrderState* to = otherOrder(s);
    if (!to) return;
    std::vector<std::string> ids;
    for (const OrderLine& l : s.lines) {
      if (l.status != LineStatus::Voided && !l.custom && chance(2)) ids.push_back(l.lineId);
    }
    const auto moved = kavrol::moveLines(s, *to, ids);
    if (!moved) return;
    events_.push_back(linesMovedEvent(s.orderId, {.lineIds = ids, .toOrderId = to->orderId}, context()));
    *to = moved->to;
    if (moved->sourceCancelled) {
      drop(s);
    } else {
      s = moved->from;
    }
  }

  void merge(OrderState& s) {
    OrderState* into = otherOrder(s);
    if (!into) return;
    const auto merged = mergeOrders(s, *into);
    if (!merged) return;
    events_.push_back(orderMergedEvent({.fromOrderId = s.orderId, .intoOrderId = into->orderId}, context()));
    *into = *merged;
    drop(s);
  }

  void cancel(OrderState& s) {
    events_.push_back(orderCancelledEvent(s.orderId, {}, context()));
    drop(s);
  }

  std::mt19937_64 gen_;
  OrderMap orders_;
  std::vector<PosEvent> events_;
  std::int64_t now_ = 1'765'584'000'000;
  std::string prefix_;
  int counter_ = 0;
  std::string lastLine_;
  VoidStage lastStage_ = VoidStage::PreSend;
};

std::vector<std::string> idsOf(const std::vector<PosEvent>& events) {
  std::vector<std::string> ids;
  for (const PosEvent& e : events) ids.push_back(e.id);
  return ids;
}

// Any sequence of valid actions, replayed from its events over an empty base
// in the same order, rebuilds exactly the state the actions produced; events
// delivered again (anywhere later in the log, or over a base that already
// holds them) change nothing.
TEST(OrderReplay, RandomActionsRebuildTheirState) {
  for (std::uint64_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Terminal t(seed);
    for (int i = 0; i < 80; ++i) t.randomAction();
    const auto expected = json(t.orders());

    const OrderMap rebuilt = replayOrders(t.events());
    ASSERT_EQ(json(rebuilt), expected);

    // Every other event comes again, somewhere after its first delivery.
    std::mt19937_64 gen(seed);
    std::vector<PosEvent> again, pending;
    for (std::size_t i = 0; i < t.events().size(); ++i) {
      again.push_back(t.events()[i]);
      if (i % 2 == 0) pending.push_back(t.events()[i]);
      while (!pending.empty() && gen() % 3 == 0) {
        const auto at = pending.begin() + std::ptrdiff_t(gen() % pending.size());
        again.push_back(*at);
        pending.erase(at);
      }
    }
    again.insert(again.end(), pending.begin(), pending.end());
    ASSERT_EQ(json(replayOrders(again)), expected) << "a duplicated event applies once";

    ASSERT_EQ(json(replayOrders(t.events(), rebuilt, idsOf(t.events()))), expected)
        << "events already in the base are not applied twice";
  }
}

// Own events come back from the hub inside its confirmed base while they are
// still in the local queue: the screen state is the base with the queue
// replayed over it, and must equal the base.
TEST(OrderReplay, OwnEventsPulledBackAfterAcknowledgement) {
  Terminal mine(11, "a-"), other(12, "b-");
  for (int i = 0; i < 40; ++i) mine.randomAction();
  for (int i = 0; i < 40; ++i) other.randomAction();
  const std::vector<PosEvent>& theirs = other.events();
  // The hub's order interleaves both terminals.
  std::vector<PosEvent> hubLog;
  std::size_t a = 0, b = 0;
  while (a < mine.events().size() || b < theirs.size()) {
    if (b == theirs.size() || (a < mine.events().size() && (a + b) % 3 != 0)) {
      hubLog.push_back(mine.events()[a++]);
    } else {
      hubLog.push_back(theirs[b++]);
    }
  }
  const OrderMap base = replayOrders(hubLog);
  ASSERT_EQ(json(replayOrders(mine.events(), base, idsOf(hubLog))), json(base));
}

// Events at one fixed time, each with its own random bytes and so its own id.
EventContext fixedTimeContext() {
  auto seed = std::make_shared<std::uint8_t>(0);
  return {.now = [] { return std::int64_t{1'765'584'000'000}; },
          .random = [seed](std::span<std::uint8_t> out) { std::fill(out.begin(), out.end(), ++*seed); }};
}

// The replay leaves an order's settings to the hub's snapshot, so an order
// rebuilt from its events (after a restart, or on a terminal that only pulled
// them) is charged with the tenant's current settings: for a takeaway those
// of a new takeaway, with the service charge at the takeaway rate.
TEST(OrderReplay, ATakeawayRebuiltFromItsEventsKeepsTheTakeawayRate) {
  struct Restore {
    ~Restore() {
      setTenantCalc(KAVROL_CHECK_CONFIG);
      setTakeawayServiceBp(0);
    }
  } restore;
  setTenantCalc({.taxRateBp = 1'200, .taxInclusive = true, .serviceChargeBp = 1'000, .cashRoundingUnit = 100'000});
  // Each event its own random bytes, so each gets its own id.
  const EventContext context = fixedTimeContext();
  struct Case {
    std::int64_t takeawayBp;
    Tiyin grandTotal;
  };
  for (const Case c : {Case{0, 1'000'000}, Case{500, 1'050'000}}) {
    setTakeawayServiceBp(c.takeawayBp);
    const OpenedOrder opened =
        openTakeaway({.orderId = "k1", .checkId = "k1c", .name = "Ali"}, takeawayCalc(), context);
    const auto added = addLine(opened.state, test::dish("l1", 1'000'000));
    ASSERT_TRUE(added);
    const OrderState& onScreen = added->state;
    const std::vector<PosEvent> events{opened.event,
                                       lineAddedEvent("k1", lineAddedPayload(*findLine(onScreen, "l1")), context)};
    const OrderMap rebuilt = replayOrders(events);
    ASSERT_EQ(rebuilt.count("k1"), 1u);
    EXPECT_EQ(totals(onScreen).grandTotal, c.grandTotal) << "takeaway rate " << c.takeawayBp;
    EXPECT_EQ(totals(rebuilt.at("k1")).grandTotal, c.grandTotal) << "takeaway rate " << c.takeawayBp;
  }
}

// "+" on a row of a split order's second check puts the new line on that
// check; every device that replays the event, the hub included, must put it
// there too, or the second check's closing totals differ between them.
TEST(OrderReplay, ALineAddedToTheSecondCheckStaysOnIt) {
  const EventContext context = fixedTimeContext();
  OrderState onScreen = emptyOrder("o1", "c1", {"t1"}, 2, 1'765'584'000'000, "w1");
  std::vector<PosEvent> events{
      orderCreatedEvent("o1", {.checkId = "c1", .tableIds = {"t1"}, .guestCount = 2, .serverId = "w1"}, context)};
  const auto add = [&](const LineItem& item) {
    const auto added = addLine(onScreen, item);
    ASSERT_TRUE(added);
    events.push_back(lineAddedEvent("o1", lineAddedPayload(added->line), context));
    onScreen = added->state;
  };
  add(test::dish("l1", 4'500'000));
  add(test::dish("l2", 3'000'000, "lagman"));
  const auto split = splitByLines(onScreen, "c2", std::vector<std::string>{"l2"});
  ASSERT_TRUE(split);
  events.push_back(checkCreatedEvent({.checkId = "c2", .lineIds = split->moved}, context));
  onScreen = split->state;
  LineItem another = test::dish("l3", 3'000'000, "lagman");
  another.checkId = "c2";
  add(another);
  ASSERT_EQ(findLine(onScreen, "l3")->checkId, "c2");

  const OrderMap rebuilt = replayOrders(events);
  ASSERT_EQ(rebuilt.count("o1"), 1u);
  const OrderState& elsewhere = rebuilt.at("o1");
  EXPECT_EQ(findLine(elsewhere, "l3")->checkId, "c2");
  EXPECT_EQ(json(elsewhere), json(onScreen));
  for (const char* checkId : {"c1", "c2"}) {
    EXPECT_EQ(paymentTotals(elsewhere, TenderType::Cash, checkId).payable,
              paymentTotals(onScreen, TenderType::Cash, checkId).payable)
        << checkId;
  }
}

// Another terminal may still show the second check open while the cashier
// has locked it for payment: a line naming a check that takes no new lines
// goes to the first open check, there and on every device that replays it,
// so the check being paid keeps the total the cashier is closing.
TEST(OrderReplay, ALineForACheckWhosePaymentStartedGoesToTheFirstOpenCheck) {
  const EventContext context = fixedTimeContext();
  const OrderState split = splitByLines(test::order({test::dish("l1"), test::dish("l2", 3'000'000, "lagman")}), "c2",
                                        std::vector<std::string>{"l2"})
                               ->state;
  LineItem late = test::dish("l3", 3'000'000, "lagman");
  late.checkId = "c2";
  // The waiter's terminal has not heard of the lock yet: "+" puts the line on c2.
  const auto onWaiters = addLine(split, late);
  ASSERT_TRUE(onWaiters);
  ASSERT_EQ(onWaiters->line.checkId, "c2");

  const OrderState locked = *lockCheck(split, "c2");
  const Tiyin closing = paymentTotals(locked, TenderType::Card, "c2").grandTotal;
  EXPECT_EQ(addLine(locked, late)->line.checkId, "c1");
  // The cashier's terminal and the hub replay the waiter's event over the locked check.
  const OrderMap replayed =
      replayOrders(std::vector<PosEvent>{lineAddedEvent("o1", lineAddedPayload(onWaiters->line), context)},
                   OrderMap{{"o1", locked}});
  EXPECT_EQ(findLine(replayed.at("o1"), "l3")->checkId, "c1");
  EXPECT_EQ(paymentTotals(replayed.at("o1"), TenderType::Card, "c2").grandTotal, closing);
}

TEST(OrderReplay, TheBaseIsNeverModified) {
  OrderMap base;
  base["o1"] = test::order({test::dish("l1")});
  const auto before = json(base);
  PosEvent e;
  e.id = "e1";
  e.type = "order.cancelled";
  e.aggregateId = "o1";
  EXPECT_TRUE(replayOrders(std::vector<PosEvent>{e}, base).empty());
  EXPECT_EQ(json(base), before);
}

}  // namespace
}  // namespace kavrol

namespace kavrol::api {
namespace {

// The boot hands the queue to the replay as text, read without building it
// as a JSON value first: every answer and failure must be the one the general
// way gives for the same text.
TEST(OrderReplay, ReadFromTextAnswersAsTheGeneralWay) {
  const auto entry = [] {
    for (const Entry& e : ordersFunctions()) {
      if (e.name == "replayOrders") return e;
    }
    throw std::logic_error("replayOrders missing");
  }();
  ASSERT_NE(entry.fromText, nullptr);
  const auto general = [&](const std::string& text) -> std::string {
    try {
      return entry.fn(readJson(text)).dump();
    } catch (const JsonSyntaxError&) {
      return "not JSON";  // the call answers the same for any syntax fault
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
  };
  const auto fromText = [&](const std::string& text) -> std::optional<std::string> {
    try {
      const auto answer = entry.fromText(text);
      return answer ? std::optional(answer->dump()) : std::nullopt;
    } catch (const JsonSyntaxError&) {
      return "not JSON";
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
  };
  const std::string created =
      R"({"id":"e1","type":"order.created","aggregate_type":"order","aggregate_id":"o1","occurred_at":"2026-12-13T18:00:00.000Z",)"
      R"("payload":{"check_id":"c1","guest_count":2,"server_id":"w1","table_ids":["t1"]},"idempotency_key":"e1","seq":1,"attempts":0})";
  const std::string line =
      R"({"id":"e2","type":"order.line_added","aggregate_id":"o1","occurred_at":"2026-12-13T18:01:00.000Z",)"
      R"("payload":{"line_id":"l1","menu_item_id":"d1","name":"Plov","qty":2,"unit_price":4500000,"tax_rate_bp":1200}})";
  struct Case {
    std::string text;
    bool read;  // the text path answers (otherwise it leaves the call to the general way)
  };
  const std::vector<Case> cases = {
      {"[[]]", true},
      {" [ [ " + created + " , " + line + " ] ] ", true},
      {"[[" + created + "," + line + "],{}]", true},
      {"[[" + line + "],{},[\"e2\"]]", true},
      {"[[" + created + "," + line + "],null,null]", true},
      {"[[" + created +
           ",{\"id\":7,\"type\":\"order.note_changed\",\"aggregate_id\":\"o1\",\"payload\":{\"note\":\"x\"}}]]",
       true},
      {"[[{\"id\":\"e9\",\"id\":5,\"payload\":1,\"payload\":{}}]]", true},
      {"[[{}]]", true},
      // refusals the text path reaches too
      {"[[" + created + "],{\"o1\":{}}]", true},
      {"[[" + created + "],{},[1]]", true},
      {"[[" + created + "],[]]", true},
      {"[[" + created + "]] x", true},
      {"[[{\"id\":\"e1\"", true},
      // shapes left to the general way
      {"[]", false},
      {"[null]", false},
      {"[{}]", false},
      {"[[" + created + ",3]]", false},
      {"[[" + created + ",]]", false},
      {"[[" + created + "],{},[],\"extra\"]", false},
      {"{}", false},
  };
  for (const Case& c : cases) {
    const auto answer = fromText(c.text);
    EXPECT_EQ(answer.has_value(), c.read) << c.text;
    if (answer) {
      EXPECT_EQ(*answer, general(c.text)) << c.text;
    }
  }
}

}  // namespace
}  // namespace kavrol::api
