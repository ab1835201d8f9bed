// Courses and their timers. The waiter takes the whole order at once; "Send to
// kitchen" sends the first course at once and puts the later courses on
// timers, and the terminal (or the hub's worker) fires a course when its time
// comes. Courses are 1..9: 1 = at once, 4 = Dessert, 5 = Drinks.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavrol/boundary/json.hpp"
#include "kavrol/orders/order_line.hpp"
#include "kavrol/orders/order_state.hpp"

namespace kavrol {

inline constexpr std::int64_t FIRST_COURSE = 1;
inline constexpr std::int64_t MAX_COURSE = 9;
inline constexpr std::int64_t MAX_GAP_MIN = 240;
inline constexpr std::int64_t GAP_STEP_MIN = 5;
inline constexpr std::int64_t DESSERT_COURSE = 4;
inline constexpr std::int64_t DRINKS_COURSE = 5;

// Minutes after the previous course, per course: course number → minutes.
using CourseGaps = std::map<std::int64_t, std::int64_t>;

// The hub's default gaps.
inline constexpr std::array<std::pair<std::int64_t, std::int64_t>, 4> DEFAULT_GAPS_MIN = {{
    {2, 15},
    {3, 15},
    {4, 10},
    {DRINKS_COURSE, 0},
}};

// The course picker's choice: none for "auto" (each dish its own course from
// the menu), else a course 1..5. A new order starts at "auto".
using CourseChoice = std::optional<std::int64_t>;

inline constexpr std::array<CourseChoice, 6> COURSE_CHOICES = {std::nullopt, 1, 2, 3, DESSERT_COURSE, DRINKS_COURSE};

bool isCourseNo(std::int64_t n);

// A course number written as text (a JSON key such as "2"), any integer; none
// for anything else.
std::optional<std::int64_t> courseNumberOf(std::string_view text);

// The line's course when valid, else 1.
std::int64_t courseOf(const OrderLine& line);

// DEFAULT_GAPS_MIN overridden by the tenant setting `course_timing.gaps_min`
// (e.g. {"2":15,"3":15,"4":10,"5":0}): an entry counts when its key is a
// course 2..9 and its value a whole number 0..240; anything else is ignored.
CourseGaps gapsFromSettings(const Json& raw);

// The course of a dish being added: the choice unless "auto"; with "auto" the
// dish's own course, or the hub's default 1 when it has none (or one the hub
// would not accept).
std::int64_t effectiveCourse(const CourseChoice& choice, const std::optional<std::int64_t>& itemCourse);

// ---- Courses of an order ----------------------------------------------------------
//
// Only courses put on a timer or fired have a record (OrderState::courses);
// course 1 normally has none. A record goes "scheduled" → "fired", or
// "cancelled" when it was fired with no line left; "scheduled" may be retimed
// any number of times, and a cancelled course may be scheduled again.

struct CourseLines {
  std::int64_t courseNo = FIRST_COURSE;
  std::vector<std::string> lineIds;  // in line order
};

// A course put on a timer.
struct CourseTimer {
  std::int64_t courseNo = 2;
  std::int64_t fireAt = 0;  // ms
  std::int64_t gapMin = 0;
  bool operator==(const CourseTimer&) const = default;
};

struct SendPlan {
  std::vector<std::string> fireNow;   // by course, in line order within each
  std::vector<CourseTimer> schedule;  // new timers, ascending by course
};

struct FiredCourse {
  OrderState state;
  std::vector<std::string> lineIds;  // the lines that became "sent"
};

// What a course header shows: sent (fired or cancelled); waiting, with the
// time left; or not yet sent, with its gap after the send.
struct CourseBadge {
  enum class Kind { Fired, Waiting, Untimed };
  Kind kind = Kind::Untimed;
  std::int64_t remainingMs = 0;  // Waiting
  std::int64_t gapMin = 0;       // Untimed
  bool operator==(const CourseBadge&) const = default;
};

// The new lines that go to the kitchen (not free-form), grouped by course,
// ascending by course number.
std::vector<CourseLines> pendingByCourse(const OrderState& state);

// The order's local gap for the course, else the settings' gap, else 0.
std::int64_t gapFor(const OrderState& state, std::int64_t courseNo, const CourseGaps& settings);

// "Send to kitchen": course 1 goes now. The later courses are walked in
// ascending order with a running total of minutes: a course already fired
// sends its new lines now too; a course already on a timer keeps its timer
// and raises the total to the whole minutes left until it; any other course
// adds its gap to the total and is put on a timer at now + total. So the gaps
// add up along the courses present (1, 2, 3 with the defaults: 2 at +15, 3 at
// +30; 1 and 3 only: 3 at +15).
SendPlan planSend(const OrderState& state, const CourseGaps& settings, std::int64_t now);

// The listed new lines become "sent"; course records are untouched. None
// when no listed line was new.
std::optional<OrderState> markSent(const OrderState& state, std::span<const std::string> lineIds);

// Only courses 2..9, never a fired course; the record becomes scheduled with
// this time and gap (also over a cancelled one, and also when the values are
// the same: a timer edit at the limit repeats them).
std::optional<OrderState> withCourseScheduled(const OrderState& state, std::int64_t courseNo, std::int64_t fireAt,
                                              std::int64_t gapMin);

// Fires a course at `at`: its new lines become "sent" and the record "fired"
// (keeping its gap and planned time), or "cancelled" with no time when it had
// no such line. Then the nearest scheduled course above it moves to at + its
// own gap when that gap is above 0; later courses do not move. So an early
// "Send now" pulls the next course forward. None when the course is already
// fired or cancelled: a repeat is harmless.
std::optional<FiredCourse> withCourseFired(const OrderState& state, std::int64_t courseNo, std::int64_t at);

// Scheduled courses whose time has come (fireAt ≤ now), ascending.
std::vector<std::int64_t> dueCourses(const OrderState& state, std::int64_t now);

CourseBadge courseBadge(const OrderState& state, std::int64_t courseNo, const CourseGaps& settings, std::int64_t now);

// The order's local gap of a course not yet on a timer (2..9), truncated and
// kept within 0..MAX_GAP_MIN. None for a course that is scheduled or fired,
// or when the gap stays the same.
std::optional<OrderState> withCourseGap(const OrderState& state, std::int64_t courseNo, double gapMin);

// A timer edit of ±GAP_STEP_MIN on a scheduled course: the new gap is kept
// within 0..MAX_GAP_MIN and the time moves by the change of the gap. None when
// the course is not waiting on a timer.
std::optional<CourseTimer> reschedule(const OrderState& state, std::int64_t courseNo, std::int64_t deltaMin);

// Only a course 1..9, a line that is still new on an open check, and another course.
std::optional<OrderState> withLineCourse(const OrderState& state, std::string_view lineId, std::int64_t courseNo);

// New lines (not free-form) of courses waiting on a timer: "Send to kitchen"
// is offered only when some new line is not among them.
std::vector<std::string> heldLineIds(const OrderState& state);

// Rows are shown under course headers when the live lines (not free-form)
// span more than one course, or some course record is not cancelled.
bool hasCourses(const OrderState& state);

}  // namespace kavrol
