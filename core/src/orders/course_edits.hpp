// The course state functions as edits of a state the caller owns (like
// order_edits.hpp): each checks its guards first and leaves the state
// untouched when it refuses. The pure functions of courses.hpp copy and edit;
// the replay applies order.fired, course.scheduled, course.fired and
// order.line_course_changed with these on its own working copy.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/orders/order_state.hpp"

namespace kavrol::edit {

// The listed lines that were new, now "sent"; empty when none was.
std::vector<std::string> markSent(OrderState& s, std::span<const std::string> lineIds);
bool courseScheduled(OrderState& s, std::int64_t courseNo, std::int64_t fireAt, std::int64_t gapMin);
// The lines the course sent (possibly none), or none when refused.
std::optional<std::vector<std::string>> courseFired(OrderState& s, std::int64_t courseNo, std::int64_t at);
bool lineCourse(OrderState& s, std::string_view lineId, std::int64_t courseNo);

}  // namespace kavrol::edit
