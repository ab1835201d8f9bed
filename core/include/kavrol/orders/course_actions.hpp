// The course actions of the order screen and the automatic firing, each in one
// step: the new state and the events to push to the queue in one call, in
// order (the queue is then asked to send at once), and the lines to hand to
// kitchen printing. The time of the action is one reading of the context's
// clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavrol/events/event.hpp"
#include "kavrol/orders/courses.hpp"
#include "kavrol/orders/order_state.hpp"

namespace kavrol {

struct CourseStep {
  OrderState state;
  std::vector<PosEvent> events;
  std::vector<std::string> firedLineIds;
};

// "Send to kitchen" (planSend): the lines going now become "sent", each new
// timer is recorded; one course.scheduled per new timer, then, only when some
// lines go now, one order.fired with them. None when there is nothing to send
// and nothing to schedule.
std::optional<CourseStep> sendToKitchen(const OrderState& state, const CourseGaps& settings,
                                        const EventContext& context);

// "Send now" and the automatic firing: withCourseFired at the context's time
// and its course.fired (line ids left out when none). None when the course is
// already fired or cancelled.
std::optional<CourseStep> fireCourse(const OrderState& state, std::int64_t courseNo, const EventContext& context);

// A timer edit of ±5 minutes on a waiting course: the record takes the new
// gap and time (reschedule) and course.scheduled carries them, also when the
// limit kept them the same. None when the course is not waiting.
std::optional<CourseStep> retimeCourse(const OrderState& state, std::int64_t courseNo, std::int64_t deltaMin,
                                       const EventContext& context);

struct DueCourse {
  std::string orderId;
  std::int64_t courseNo = 2;
  bool operator==(const DueCourse&) const = default;
};

// What the one-second timer fires: every due course of every open order, by
// order and ascending by course. Whether this terminal may fire them (nobody
// signed in, or the employee has order.create) is the caller's decision.
std::vector<DueCourse> dueFirings(const OrderMap& orders, std::int64_t now);

}  // namespace kavrol
