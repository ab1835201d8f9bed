/*
 * Runs course actions on an order and returns the new order state together with the events that
 * record the change. Each action except retimeCourse reads the context's clock once through
 * readClock, which throws when the context has no clock. The state's times and the events' times
 * therefore come from that one reading. The planning and editing live in courses.cpp. This file
 * applies the result to a copy of the state and builds the courseScheduled, orderFired and
 * courseFired events.
 */
#include "kavrol/orders/course_actions.hpp"

#include "kavrol/events/order_events.hpp"
#include "kavrol/text/utc_time.hpp"
#include "orders/action_clock.hpp"
#include "orders/course_edits.hpp"

namespace kavrol {

std::optional<CourseStep> sendToKitchen(const OrderState& state, const CourseGaps& settings,
                                        const EventContext& context) {
  const ActionClock clock = readClock(context);
  // The plan puts lines into two groups: lines to send now, and later courses to give timers.
  const SendPlan plan = planSend(state, settings, clock.now);
  // With nothing to send and nothing to schedule, the action is refused.
  if (plan.fireNow.empty() && plan.schedule.empty()) return std::nullopt;
  CourseStep step{state, {}, {}};
  // Only lines still New are marked sent, so firedLineIds can be shorter than plan.fireNow.
  step.firedLineIds = edit::markSent(step.state, plan.fireNow);
  for (const CourseTimer& timer : plan.schedule) {
    // Each timer is written into the state and also gets a courseScheduled event, with fireAt
    // given as UTC milliseconds text.
    edit::courseScheduled(step.state, timer.courseNo, timer.fireAt, timer.gapMin);
    step.events.push_back(courseScheduledEvent(
        state.orderId, {.courseNo = timer.courseNo, .fireAt = formatUtcMs(timer.fireAt), .gapMin = timer.gapMin},
        clock.context));
  }
  // A single order-fired event lists every line sent now. It is skipped when only timers were set.
  if (!step.firedLineIds.empty()) {
    step.events.push_back(
        orderFiredEvent(state.orderId, {.lineIds = step.firedLineIds, .courseNo = {}}, clock.context));
  }
  return step;
}

std::optional<CourseStep> fireCourse(const OrderState& state, std::int64_t courseNo, const EventContext& context) {
  const ActionClock clock = readClock(context);
  // A course with no pending lines still fires, but it ends up cancelled and the event's line list
  // is empty.
  auto fired = withCourseFired(state, courseNo, clock.now);
  if (!fired) return std::nullopt;
  PosEvent event = courseFiredEvent(
      state.orderId, {.courseNo = courseNo, .lineIds = fired->lineIds, .printedLocally = {}}, clock.context);
  return CourseStep{std::move(fired->state), {std::move(event)}, std::move(fired->lineIds)};
}

std::optional<CourseStep> retimeCourse(const OrderState& state, std::int64_t courseNo, std::int64_t deltaMin,
                                       const EventContext& context) {
  // Shifts the waiting course's gap and fire time without reading the clock. The event uses the
  // caller's context as given.
  const auto timer = reschedule(state, courseNo, deltaMin);
  if (!timer) return std::nullopt;
  auto next = withCourseScheduled(state, courseNo, timer->fireAt, timer->gapMin);
  if (!next) return std::nullopt;
  PosEvent event = courseScheduledEvent(
      state.orderId, {.courseNo = courseNo, .fireAt = formatUtcMs(timer->fireAt), .gapMin = timer->gapMin}, context);
  return CourseStep{std::move(*next), {std::move(event)}, {}};
}

// Lists every scheduled course, across all orders, whose fire time is at or before `now`. Each is
// paired with the id of its order.
std::vector<DueCourse> dueFirings(const OrderMap& orders, std::int64_t now) {
  std::vector<DueCourse> due;
  for (const auto& [id, order] : orders) {
    for (std::int64_t course : dueCourses(order, now)) due.push_back({id, course});
  }
  return due;
}

}  // namespace kavrol
