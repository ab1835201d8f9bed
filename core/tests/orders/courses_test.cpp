// Courses and their timers, order numbers and takeaway labels.
#include "kavrol/orders/courses.hpp"

#include <gtest/gtest.h>

#include <map>

#include "case_runner.hpp"
#include "event_context_fixture.hpp"
#include "kavrol/orders/course_actions.hpp"
#include "kavrol/orders/order_actions.hpp"
#include "kavrol/orders/order_number.hpp"
#include "kavrol/orders/order_replay.hpp"

namespace kavrol {
namespace {

using test::contextAt;

TEST(Courses, SharedCaseTable) { test::runCaseTable("courses.json", 60); }

TEST(OrderNumbers, CountOnFromTheLargestKnownNumber) {
  // The counter is taken from the largest number (150), whatever the list order, and a trailing
  // suffix does not hide it.
  const std::vector<std::string> known = {"T02-000150-AB12CD", "T02-000149"};
  auto numbers = loadOrderNumbers("T02", "146", known);
  ASSERT_TRUE(numbers);
  std::vector<std::string> issued;
  for (int i = 0; i < 3; ++i) {
    const auto next = nextOrderNumber(*numbers);
    // nextOrderNumber hands back a new counter state, so it is carried into the next round.
    numbers = next.numbers;
    issued.push_back(next.number);
  }
  EXPECT_EQ(issued, (std::vector<std::string>{"T02-000151", "T02-000152", "T02-000153"}));
  // Every number read back gives its counter: a restart never reuses one.
  for (std::size_t i = 0; i < issued.size(); ++i) EXPECT_EQ(sequenceOf("T02", issued[i]), 151 + std::int64_t(i));
  // Loading from the issued numbers alone picks up 153, the last one.
  EXPECT_EQ(loadOrderNumbers("T02", "146", issued)->last, 153);
}

TEST(OrderNumbers, ReadBackEveryFormattedCounter) {
  // The counters include 0, the six-digit edge 999 999 / 1 000 000 and a much wider value, each
  // read back with and without a suffix.
  for (std::int64_t n : {0LL, 1LL, 999'999LL, 1'000'000LL, 123'456'789'012LL}) {
    EXPECT_EQ(sequenceOf("LOC-T9", formatOrderNumber("LOC-T9", n)), n);
    EXPECT_EQ(sequenceOf("LOC-T9", formatOrderNumber("LOC-T9", n) + "-FB6D24"), n);
  }
}

constexpr std::int64_t T0 = 1'700'000'000'000;
constexpr std::int64_t SECOND = 1'000;
constexpr std::int64_t MINUTE = 60 * SECOND;

OrderState orderWithCourses(std::initializer_list<std::int64_t> courses) {
  // The order has no dishes of its own; each course below adds one line.
  OrderState order = emptyOrder("o", "c", {"t1"}, 2, T0, "e1");
  int n = 0;
  for (std::int64_t course : courses) {
    LineItem item;
    item.lineId = "l" + std::to_string(++n);
    item.menuItemId = "m";
    item.name = "Taom";
    item.unitPrice = 100'000;
    // Each line sits on the given course number, so lines l1..ln map one to one onto the courses.
    item.courseNo = course;
    order = addLine(order, item)->state;
  }
  return order;
}

// The one-second timer over an injected clock: each course fires on the first
// tick at or after its time, never before, and firing twice changes nothing.
TEST(CourseTimers, FireExactlyAtTheirTimeOnTheSecondTicks) {
  // Gaps from no settings: the expected firings below show 15 minutes for courses 2 and 3, and 0
  // for course 5.
  const CourseGaps gaps = gapsFromSettings(nullptr);
  auto sent = sendToKitchen(orderWithCourses({1, 2, 3, 5}), gaps, contextAt(T0));
  ASSERT_TRUE(sent);
  // Only the first course goes out at once; the others wait on timers.
  EXPECT_EQ(sent->firedLineIds, std::vector<std::string>{"l1"});
  ASSERT_EQ(sent->events.size(), 4u);  // three timers, then order.fired
  EXPECT_EQ(sent->events.back().type, "order.fired");

  OrderMap orders{{"o", sent->state}};
  std::map<std::int64_t, std::int64_t> firedAt;
  // Stepping one second at a time over 40 minutes covers every timer.
  for (std::int64_t now = T0; now <= T0 + 40 * MINUTE; now += SECOND) {
    for (const DueCourse& due : dueFirings(orders, now)) {
      auto step = fireCourse(orders.at(due.orderId), due.courseNo, contextAt(now));
      ASSERT_TRUE(step);
      ASSERT_EQ(step->events.size(), 1u);
      EXPECT_EQ(step->events[0].type, "course.fired");
      // A second firing of the same course is refused.
      EXPECT_FALSE(fireCourse(step->state, due.courseNo, contextAt(now)));
      firedAt[due.courseNo] = now;
      // Storing the new state is what stops the course from being due again on the next tick.
      orders.insert_or_assign(due.orderId, std::move(step->state));
    }
  }
  // 2 at +15, 3 at +30, 5 (gap 0) together with 3.
  EXPECT_EQ(firedAt, (std::map<std::int64_t, std::int64_t>{
                         {2, T0 + 15 * MINUTE}, {3, T0 + 30 * MINUTE}, {5, T0 + 30 * MINUTE}}));
  // By the end, every line of every course has gone to the kitchen.
  for (const OrderLine& line : orders.at("o").lines) EXPECT_EQ(line.status, LineStatus::Sent) << line.lineId;
}

// "Send now" on course 2 pulls course 3 forward to now + its gap.
TEST(CourseTimers, SendNowPullsTheNextCourseForward) {
  auto sent = sendToKitchen(orderWithCourses({2, 3, 4}), gapsFromSettings(nullptr), contextAt(T0));
  ASSERT_TRUE(sent);
  // Course 2 is fired by hand at +2 min, ahead of its +15 timer.
  auto now = fireCourse(sent->state, 2, contextAt(T0 + 2 * MINUTE));
  ASSERT_TRUE(now);
  // 2 + 15 gives +17 for course 3; course 4 is expected at +40.
  EXPECT_EQ(now->state.courses.at(3).fireAt, T0 + 17 * MINUTE);
  EXPECT_EQ(now->state.courses.at(4).fireAt, T0 + 40 * MINUTE);
  // At +17, course 3 of "o" is the only one due.
  EXPECT_EQ(dueFirings({{"o", now->state}}, T0 + 17 * MINUTE), (std::vector<DueCourse>{{"o", 3}}));
}

// What other terminals (and this one after a restart) rebuild from the events
// must be exactly what the action made.
void expectSameCourses(const OrderState& replayed, const OrderState& made) {
  ASSERT_EQ(replayed.lines.size(), made.lines.size());
  for (std::size_t i = 0; i < made.lines.size(); ++i) {
    EXPECT_EQ(replayed.lines[i].status, made.lines[i].status) << made.lines[i].lineId;
  }
  ASSERT_EQ(replayed.courses.size(), made.courses.size());
  for (const auto& [course, record] : made.courses) {
    const CourseState& other = replayed.courses.at(course);
    EXPECT_EQ(other.status, record.status) << course;
    EXPECT_EQ(other.gapMin, record.gapMin) << course;
    EXPECT_EQ(other.fireAt, record.fireAt) << course;
    EXPECT_EQ(other.firedAt, record.firedAt) << course;
  }
}

TEST(CourseTimers, TheirEventsReplayToTheSameState) {
  const OrderState before = orderWithCourses({1, 2, 3, 4});
  // The odd +123 ms checks that exact timestamps come back through replay.
  auto sent = sendToKitchen(before, gapsFromSettings(nullptr), contextAt(T0 + 123));
  ASSERT_TRUE(sent);
  // Replay starts from the state before sending, the way another terminal holding that state
  // would.
  OrderMap replayed = replayOrders(sent->events, {{"o", before}});
  expectSameCourses(replayed.at("o"), sent->state);

  auto retimed = retimeCourse(sent->state, 3, 5, contextAt(T0 + MINUTE));
  ASSERT_TRUE(retimed);
  // Each later batch of events is replayed on top of the already replayed map, not from scratch.
  replayed = replayOrders(retimed->events, replayed);
  expectSameCourses(replayed.at("o"), retimed->state);

  auto fired = fireCourse(retimed->state, 2, contextAt(T0 + 3 * MINUTE + 7));
  ASSERT_TRUE(fired);
  replayed = replayOrders(fired->events, replayed);
  expectSameCourses(replayed.at("o"), fired->state);
  // The same events once more change nothing.
  replayed = replayOrders(fired->events, replayed);
  expectSameCourses(replayed.at("o"), fired->state);
}

}  // namespace
}  // namespace kavrol
