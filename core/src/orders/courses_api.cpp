// Courses, station routing, order numbers and takeaway orders at the JSON
// boundary. Order states and menu rows keep the store's camelCase shape,
// events their wire shape; course gaps are objects keyed by the course number
// as text ({"2": 15}). A state function that refused answers null.
#include <cmath>

#include "boundary/event_args.hpp"
#include "floor/floor_json.hpp"
#include "floor/floor_schema.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/boundary/json_number.hpp"
#include "kavrol/orders/course_actions.hpp"
#include "kavrol/orders/courses.hpp"
#include "kavrol/orders/takeaway.hpp"
#include "orders/order_json.hpp"

namespace kavrol::api {

namespace {

// Counters beyond what a page holds exactly are refused at the boundary.
constexpr std::int64_t COUNTER_MAX = 9'007'199'254'740'990;

// Exposes course timing, station routing, order numbering and takeaway opening to the JSON
// boundary as a table of named entries. Each entry maps the argument array to a JSON answer. It
// reads its arguments by position through the shared readers (arg, stateArg, valueArg, timeArg and
// the rest), hands them to the matching domain function and turns the result back into JSON, with
// refusals and absent results answered as null. The helpers above the table convert course gaps,
// course choices, badges and course steps between the two shapes. wholeNumber accepts a JSON
// number whose truncation equals itself, so 3.0 passes while 2.5 and NaN do not.
bool wholeNumber(const Json& v) { return v.is_number() && std::trunc(v.get<double>()) == v.get<double>(); }

// Writes each course number as decimal text for the key, so gaps {2→15, 3→10} become {"2": 15,
// "3": 10}, the shape gapsArg reads back.
Json gapsJson(const CourseGaps& gaps) {
  Json out = Json::object();
  for (const auto& [course, minutes] : gaps) out[std::to_string(course)] = minutes;
  return out;
}

// Course gaps as the page keeps them: {"2": 15, ...}, whole minutes.
CourseGaps gapsArg(const Json& a, std::size_t index) {
  const Json& v = arg(a, index);
  const std::string at = argName(index);
  if (!v.is_object()) wire::fail(at, "course gaps by course number");
  CourseGaps gaps;
  // Each key must name a course through courseNumberOf. The minutes are read straight into that
  // course's slot, and an error names the argument followed by the offending key.
  for (const auto& [key, minutes] : v.items()) {
    const auto course = courseNumberOf(key);
    if (!course) wire::fail(at + "." + key, "keyed by a course number");
    wire::readValue(minutes, gaps[*course], at + "." + key);
  }
  return gaps;
}

// "auto" or a course 1..5.
CourseChoice choiceArg(const Json& a, std::size_t index) {
  const Json& v = arg(a, index);
  // The literal text "auto" is the only non-number accepted, and it maps to the empty choice.
  if (v == "auto") return std::nullopt;
  // A number counts only when exactInteger takes it and it appears in COURSE_CHOICES; anything
  // else falls through to the error below.
  if (const auto course = exactInteger(v)) {
    if (std::find(COURSE_CHOICES.begin(), COURSE_CHOICES.end(), *course) != COURSE_CHOICES.end()) return *course;
  }
  throw InputError(argName(index) + " must be \"auto\" or a course 1..5");
}

Json stateOrNull(const std::optional<OrderState>& state) { return state ? toJson(*state) : Json(); }

// A step answers its state, its events and the ids of the lines it fired together, or null when
// the step was refused.
Json stepOrNull(const std::optional<CourseStep>& step) {
  if (!step) return nullptr;
  return {{"state", toJson(step->state)}, {"events", eventsJson(step->events)}, {"firedLineIds", step->firedLineIds}};
}

// Each badge kind has its own shape: fired carries nothing more, waiting its remaining
// milliseconds, untimed its gap in minutes. Untimed breaks out of the switch so its shape is built
// after it, which also covers any kind the two cases above do not match.
Json badgeJson(const CourseBadge& badge) {
  switch (badge.kind) {
    case CourseBadge::Kind::Fired: return {{"kind", "fired"}};
    case CourseBadge::Kind::Waiting: return {{"kind", "waiting"}, {"remainingMs", badge.remainingMs}};
    case CourseBadge::Kind::Untimed: break;
  }
  return {{"kind", "untimed"}, {"gapMin", badge.gapMin}};
}

// Argument 0 is the choice and argument 1 an optional integer handed on with it; an invalid choice
// throws before effectiveCourse runs.
Json effective(const Json& a) {
  const CourseChoice choice = choiceArg(a, 0);
  return effectiveCourse(choice, optionalValue<std::int64_t>(a, 1));
}

// Station routing (argument 2) is parsed only when given and is passed on as a pointer that is
// null otherwise. An item that routes to no station answers null.
Json routed(const Json& a) {
  const RoutedItem item = routedItemFrom(arg(a, 0), argName(0));
  const auto area = optionalText(a, 1);
  std::optional<StationRouting> routing;
  if (given(a, 2)) routing = stationRoutingFrom(a[2], argName(2));
  const auto station = routedStation(item, area, routing ? &*routing : nullptr);
  return station ? Json(*station) : Json();
}

// [terminal code or null, stored order_seq or null, known order numbers]
Json loadNumbers(const Json& a) {
  const auto code = optionalText(a, 0), stored = optionalText(a, 1);
  // Answers null when loadOrderNumbers yields nothing.
  const auto numbers = loadOrderNumbers(code, stored, valueArg<std::vector<std::string>>(a, 2));
  return numbers ? toJson(*numbers) : Json();
}

Json nextNumber(const Json& a) {
  const OrderNumbers numbers = orderNumbersFrom(arg(a, 0), argName(0));
  // The counter is checked against 0..COUNTER_MAX before it is advanced, so a negative or
  // oversized last is refused here instead of reaching nextOrderNumber.
  if (numbers.last < 0 || numbers.last > COUNTER_MAX) throw InputError("argument 1.last must be a counter ≥ 0");
  const NextOrderNumber next = nextOrderNumber(numbers);
  // Answers the advanced counter state alongside the number drawn from it.
  return {{"numbers", toJson(next.numbers)}, {"number", next.number}};
}

Json fired(const Json& a) {
  const OrderState state = stateArg(a, 0);
  // Arguments are state, course number and time. A refused firing answers null; otherwise the
  // answer is the new state with the ids of the lines fired.
  const auto result = withCourseFired(state, valueArg<std::int64_t>(a, 1), timeArg(a, 2));
  if (!result) return nullptr;
  return {{"state", toJson(result->state)}, {"lineIds", result->lineIds}};
}

Json badge(const Json& a) {
  const OrderState state = stateArg(a, 0);
  const auto course = valueArg<std::int64_t>(a, 1);
  return badgeJson(courseBadge(state, course, gapsArg(a, 2), timeArg(a, 3)));
}

Json retimed(const Json& a) {
  const OrderState state = stateArg(a, 0);
  const auto course = valueArg<std::int64_t>(a, 1), delta = valueArg<std::int64_t>(a, 2);
  // reschedule answers an optional timer for the course moved by delta, and null stands for its
  // refusal.
  const auto timer = reschedule(state, course, delta);
  return timer ? wire::writeValue(*timer) : Json();
}

Json courseGap(const Json& a) {
  const OrderState state = stateArg(a, 0);
  const auto course = valueArg<std::int64_t>(a, 1);
  // The gap (argument 2) is read as a double, not as a whole number.
  return stateOrNull(withCourseGap(state, course, valueArg<double>(a, 2)));
}

// [request, context, settings or null: the takeaway settings of the tenant]
Json takeaway(const Json& a) {
  const auto request = valueArg<TakeawayRequest>(a, 0);
  const EventContext context = contextArg(a, 1);
  // Absent settings fall back to takeawayCalc(). The answer carries the opened order's state and
  // its event.
  const OpenedOrder opened = openTakeaway(request, configArg(a, 2).value_or(takeawayCalc()), context);
  return {{"state", toJson(opened.state)}, {"event", toJson(opened.event)}};
}

const Entry COURSES[] = {
    {"isCourseNo",
     [](const Json& a) -> Json {
       const Json& v = arg(a, 0);
       // The clamp keeps the cast in range: 1e300 or infinity passes wholeNumber and becomes 10,
       // and -1e300 becomes -1, before isCourseNo judges it.
       return wholeNumber(v) && isCourseNo(static_cast<std::int64_t>(std::clamp(v.get<double>(), -1.0, 10.0)));
     }},
    {"courseOf", [](const Json& a) -> Json { return courseOf(orderLineFrom(arg(a, 0), argName(0))); }},
    {"gapsFromSettings", [](const Json& a) -> Json { return gapsJson(gapsFromSettings(arg(a, 0))); }},
    {"effectiveCourse", effective},
    {"pendingByCourse", [](const Json& a) -> Json { return wire::writeValue(pendingByCourse(stateArg(a, 0))); }},
    {"gapFor",
     [](const Json& a) -> Json {
       const OrderState state = stateArg(a, 0);
       // Arguments are state, course number and gaps.
       return gapFor(state, valueArg<std::int64_t>(a, 1), gapsArg(a, 2));
     }},
    {"planSend",
     [](const Json& a) -> Json {
       const OrderState state = stateArg(a, 0);
       return wire::writeValue(planSend(state, gapsArg(a, 1), timeArg(a, 2)));
     }},
    {"markSent",
     [](const Json& a) -> Json {
       const OrderState state = stateArg(a, 0);
       // Argument 1 is the list of line ids to mark.
       return stateOrNull(markSent(state, valueArg<std::vector<std::string>>(a, 1)));
     }},
    {"withCourseScheduled",
     [](const Json& a) -> Json {
       const OrderState state = stateArg(a, 0);
       const auto course = valueArg<std::int64_t>(a, 1);
       // Argument 2 is the time and argument 3 an integer handed on to withCourseScheduled.
       return stateOrNull(withCourseScheduled(state, course, timeArg(a, 2), valueArg<std::int64_t>(a, 3)));
     }},
    {"withCourseFired", fired},
    {"dueCourses", [](const Json& a) -> Json { return dueCourses(stateArg(a, 0), timeArg(a, 1)); }},
    {"dueFirings",
     [](const Json& a) -> Json {
       // Works over a map of orders, not a single state.
       return wire::writeValue(dueFirings(orderMapFrom(arg(a, 0), argName(0)), timeArg(a, 1)));
     }},
    {"courseBadge", badge},
    {"withCourseGap", courseGap},
    {"reschedule", retimed},
    {"withLineCourse",
     [](const Json& a) -> Json {
       const OrderState state = stateArg(a, 0);
       const std::string lineId = textArg(a, 1);
       return stateOrNull(withLineCourse(state, lineId, valueArg<std::int64_t>(a, 2)));
     }},
    {"heldLineIds", [](const Json& a) -> Json { return heldLineIds(stateArg(a, 0)); }},
    {"hasCourses", [](const Json& a) -> Json { return hasCourses(stateArg(a, 0)); }},
    {"sendToKitchen",
     [](const Json& a) -> Json {
       const OrderState state = stateArg(a, 0);
       const CourseGaps gaps = gapsArg(a, 1);
       return stepOrNull(sendToKitchen(state, gaps, contextArg(a, 2)));
     }},
    {"fireCourse",
     [](const Json& a) -> Json {
       const OrderState state = stateArg(a, 0);
       const auto course = valueArg<std::int64_t>(a, 1);
       return stepOrNull(fireCourse(state, course, contextArg(a, 2)));
     }},
    {"retimeCourse",
     [](const Json& a) -> Json {
       const OrderState state = stateArg(a, 0);
       const auto course = valueArg<std::int64_t>(a, 1), delta = valueArg<std::int64_t>(a, 2);
       return stepOrNull(retimeCourse(state, course, delta, contextArg(a, 3)));
     }},
    {"routedStation", routed},
    {"formatOrderNumber",
     [](const Json& a) -> Json {
       const std::string code = textArg(a, 0);
       // The sequence number is read with intArg, not valueArg.
       return formatOrderNumber(code, intArg(a, 1));
     }},
    {"sequenceOf",
     [](const Json& a) -> Json {
       const auto n = sequenceOf(textArg(a, 0), textArg(a, 1));
       // Null when sequenceOf finds no sequence in the text.
       return n ? Json(*n) : Json();
     }},
    {"loadOrderNumbers", loadNumbers},
    {"nextOrderNumber", nextNumber},
    {"fullOrderNumber",
     [](const Json& a) -> Json {
       const auto location = optionalText(a, 0);
       // The location may be absent; the number itself is required text.
       return fullOrderNumber(location, textArg(a, 1));
     }},
    {"takeawayLabel", [](const Json& a) -> Json { return takeawayLabel(textArg(a, 0)); }},
    {"isTakeaway", [](const Json& a) -> Json { return isTakeaway(stateArg(a, 0)); }},
    {"openTakeaways",
     [](const Json& a) -> Json { return wire::writeValue(openTakeaways(orderMapFrom(arg(a, 0), argName(0)))); }},
    {"openTakeaway", takeaway},
};

}  // namespace

// The table has static storage, so the span stays valid for the program's whole run.
std::span<const Entry> coursesFunctions() { return COURSES; }

}  // namespace kavrol::api
