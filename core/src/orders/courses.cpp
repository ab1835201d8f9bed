/*
 * Plans and records when each course of an order goes to the kitchen. A line's course number
 * defaults to FIRST_COURSE. state.courses keeps one record per course, marked Scheduled, Fired or
 * Cancelled. Gaps in minutes come from the order's own overrides first, then from settings.
 * planSend sends the first course and already fired courses now, and gives later courses timers
 * built from cumulative gaps. courseFired sends a course's pending lines and moves the next
 * waiting course's timer. The edit:: functions change a state in place and report whether they
 * changed it. The public functions apply the same edits to a copy.
 */
#include "kavrol/orders/courses.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "orders/course_edits.hpp"
#include "orders/order_edits.hpp"

namespace kavrol {

namespace {

constexpr std::int64_t MS_PER_MIN = 60'000;

// A gap the hub accepts: a whole number of minutes 0..MAX_GAP_MIN.
std::optional<std::int64_t> gapMinutes(const Json& v) {
  // A non-number such as the string "5" is refused, and so is a fraction such as 2.5.
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (std::trunc(d) != d || d < 0 || d > double(MAX_GAP_MIN)) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

// A new line that goes to the kitchen.
bool pending(const OrderLine& line) { return line.status == LineStatus::New && !line.custom; }

// Null when the course has no record yet.
const CourseState* recordOf(const OrderState& state, std::int64_t courseNo) {
  const auto found = state.courses.find(courseNo);
  return found == state.courses.end() ? nullptr : &found->second;
}

// A time `minutes` after `at`, saturating: gaps read from events are not
// trusted to be small.
std::int64_t minutesAfter(std::int64_t at, std::int64_t minutes) {
  // Clamping the minutes first keeps the multiplication from overflowing. The addition then
  // saturates, so INT64_MAX - 1000 plus 1 minute gives INT64_MAX.
  constexpr std::int64_t LIMIT = INT64_MAX / MS_PER_MIN;
  const std::int64_t ms = std::clamp(minutes, -LIMIT, LIMIT) * MS_PER_MIN;
  if (ms > 0 && at > INT64_MAX - ms) return INT64_MAX;
  if (ms < 0 && at < INT64_MIN - ms) return INT64_MIN;
  return at + ms;
}

bool isWaiting(const CourseState* record) { return record && record->status == CourseStatus::Scheduled; }

// True only when the check exists and is Open. Lines on a locked or paid check cannot change
// course.
bool checkOpen(const OrderState& state, const std::string& checkId) {
  return std::any_of(state.checks.begin(), state.checks.end(),
                     [&](const CheckState& c) { return c.checkId == checkId && c.status == CheckStatus::Open; });
}

// Runs an edit on a copy of the state. The copy is returned only when the edit reports that it
// changed something.
template <class Edit>
std::optional<OrderState> edited(const OrderState& state, Edit edit) {
  OrderState next = state;
  if (!edit(next)) return std::nullopt;
  return next;
}

}  // namespace

namespace edit {

std::vector<std::string> markSent(OrderState& s, std::span<const std::string> lineIds) {
  std::vector<std::string> sent;
  for (OrderLine& line : s.lines) {
    // Lines that are not New are skipped even when listed, so sending the same ids twice changes
    // nothing the second time.
    if (line.status != LineStatus::New || std::find(lineIds.begin(), lineIds.end(), line.lineId) == lineIds.end()) {
      continue;
    }
    line.status = LineStatus::Sent;
    sent.push_back(line.lineId);
  }
  // The order is marked touched only when at least one line changed.
  if (!sent.empty()) touched(s);
  return sent;
}

bool courseScheduled(OrderState& s, std::int64_t courseNo, std::int64_t fireAt, std::int64_t gapMin) {
  // FIRST_COURSE is never scheduled, because it goes out at once.
  if (courseNo <= FIRST_COURSE || courseNo > MAX_COURSE) return false;
  const CourseState* record = recordOf(s, courseNo);
  // A fired course keeps its record. A cancelled or scheduled one is replaced whole, which clears
  // firedAt.
  if (record && record->status == CourseStatus::Fired) return false;
  s.courses[courseNo] =
      CourseState{.status = CourseStatus::Scheduled, .gapMin = gapMin, .fireAt = fireAt, .firedAt = {}};
  return true;
}

std::optional<std::vector<std::string>> courseFired(OrderState& s, std::int64_t courseNo, std::int64_t at) {
  if (!isCourseNo(courseNo)) return std::nullopt;
  const CourseState* record = recordOf(s, courseNo);
  // Fires a course that has no record or is Scheduled. A Fired or Cancelled course is refused.
  if (record && record->status != CourseStatus::Scheduled) return std::nullopt;
  std::vector<std::string> sent;
  for (OrderLine& line : s.lines) {
    if (!pending(line) || courseOf(line) != courseNo) continue;
    line.status = LineStatus::Sent;
    sent.push_back(line.lineId);
  }
  CourseState fired = record ? *record : CourseState{};
  // When no pending line is left in the course, it becomes Cancelled. Its gap is kept and its time
  // is cleared.
  if (sent.empty()) {
    fired = CourseState{.status = CourseStatus::Cancelled, .gapMin = fired.gapMin, .fireAt = {}, .firedAt = {}};
  } else {
    fired.status = CourseStatus::Fired;
    fired.firedAt = at;
  }
  s.courses[courseNo] = fired;
  // The chain, as the hub's projection: only the nearest scheduled course
  // above moves, and only when it has a gap.
  const auto next = std::find_if(s.courses.upper_bound(courseNo), s.courses.end(),
                                 [](const auto& entry) { return entry.second.status == CourseStatus::Scheduled; });
  // The chain moves even when the fired course was cancelled. For example, course 2 fires at T,
  // and course 3 is waiting with a gap of 10, so course 3 moves to T + 600000 ms.
  if (next != s.courses.end() && next->second.gapMin > 0) next->second.fireAt = minutesAfter(at, next->second.gapMin);
  touched(s);
  return sent;
}

bool lineCourse(OrderState& s, std::string_view lineId, std::int64_t courseNo) {
  if (!isCourseNo(courseNo)) return false;
  const auto line =
      std::find_if(s.lines.begin(), s.lines.end(), [&](const OrderLine& l) { return l.lineId == lineId; });
  // Only a New line on an open check can change course.
  if (line == s.lines.end() || line->status != LineStatus::New || !checkOpen(s, line->checkId)) return false;
  // Moving a line to the course it is already in is refused, so a no-op is not recorded.
  if (line->courseNo == courseNo) return false;
  line->courseNo = courseNo;
  touched(s);
  return true;
}

}  // namespace edit

std::optional<std::int64_t> courseNumberOf(std::string_view text) {
  std::int64_t n = 0;
  // The whole text must parse, so "2x" and "" are refused. "-1" parses, and range is left to the
  // caller.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

bool isCourseNo(std::int64_t n) { return n >= FIRST_COURSE && n <= MAX_COURSE; }

// A missing or out-of-range course number counts as the first course.
std::int64_t courseOf(const OrderLine& line) {
  return line.courseNo && isCourseNo(*line.courseNo) ? *line.courseNo : FIRST_COURSE;
}

CourseGaps gapsFromSettings(const Json& raw) {
  // Starts from the default gaps. Each setting that is valid overrides one course, and invalid
  // ones are silently dropped. For example, {"2": 15, "1": 3, "x": 5} only sets course 2 to 15.
  CourseGaps gaps(DEFAULT_GAPS_MIN.begin(), DEFAULT_GAPS_MIN.end());
  if (!raw.is_object()) return gaps;
  for (const auto& [key, value] : raw.items()) {
    const auto course = courseNumberOf(key);
    const auto minutes = gapMinutes(value);
    if (course && *course > FIRST_COURSE && *course <= MAX_COURSE && minutes) gaps[*course] = *minutes;
  }
  return gaps;
}

std::int64_t effectiveCourse(const CourseChoice& choice, const std::optional<std::int64_t>& itemCourse) {
  // An explicit choice is taken without a range check. The item's own course is used only when it
  // is valid.
  if (choice) return *choice;
  return itemCourse && isCourseNo(*itemCourse) ? *itemCourse : FIRST_COURSE;
}

std::vector<CourseLines> pendingByCourse(const OrderState& state) {
  // An ordered map, so groups come out in ascending course order, with lines kept in order within
  // each course.
  std::map<std::int64_t, std::vector<std::string>> byCourse;
  for (const OrderLine& line : state.lines) {
    if (pending(line)) byCourse[courseOf(line)].push_back(line.lineId);
  }
  std::vector<CourseLines> groups;
  for (auto& [course, ids] : byCourse) groups.push_back({course, std::move(ids)});
  return groups;
}

std::int64_t gapFor(const OrderState& state, std::int64_t courseNo, const CourseGaps& settings) {
  // The order's own gap wins over settings. With neither, the gap is 0.
  if (const auto local = state.courseGaps.find(courseNo); local != state.courseGaps.end()) return local->second;
  const auto setting = settings.find(courseNo);
  return setting == settings.end() ? 0 : setting->second;
}

SendPlan planSend(const OrderState& state, const CourseGaps& settings, std::int64_t now) {
  SendPlan plan;
  // `total` holds the minutes since `now` that the chain has reached so far. Courses are visited
  // in ascending order.
  std::int64_t total = 0;
  for (const CourseLines& group : pendingByCourse(state)) {
    const CourseState* record = recordOf(state, group.courseNo);
    // The first course, and any course that has already fired, sends its new lines at once.
    const bool goesNow = group.courseNo == FIRST_COURSE || (record && record->status == CourseStatus::Fired);
    if (goesNow) {
      plan.fireNow.insert(plan.fireNow.end(), group.lineIds.begin(), group.lineIds.end());
    } else if (isWaiting(record) && record->fireAt) {
      // A course already waiting is left alone, but the chain continues from its remaining
      // minutes, and a past time never lowers the chain. For example, with 7.5 minutes left, total
      // becomes 7, and a later course with gap 10 is set for now + 17 minutes.
      total = std::max(total, (*record->fireAt - now) / MS_PER_MIN);  // truncated
    } else {
      // Other courses are those with no record, cancelled, or waiting without a time. Each gets a
      // timer at the running sum, so gaps of 5 and 10 give now + 5 and now + 15 minutes.
      const std::int64_t gap = gapFor(state, group.courseNo, settings);
      total += gap;
      plan.schedule.push_back({group.courseNo, minutesAfter(now, total), gap});
    }
  }
  return plan;
}

// Refused when no listed line was still New.
std::optional<OrderState> markSent(const OrderState& state, std::span<const std::string> lineIds) {
  return edited(state, [&](OrderState& s) { return !edit::markSent(s, lineIds).empty(); });
}

std::optional<OrderState> withCourseScheduled(const OrderState& state, std::int64_t courseNo, std::int64_t fireAt,
                                              std::int64_t gapMin) {
  return edited(state, [&](OrderState& s) { return edit::courseScheduled(s, courseNo, fireAt, gapMin); });
}

std::optional<FiredCourse> withCourseFired(const OrderState& state, std::int64_t courseNo, std::int64_t at) {
  OrderState next = state;
  auto sent = edit::courseFired(next, courseNo, at);
  if (!sent) return std::nullopt;
  return FiredCourse{std::move(next), std::move(*sent)};
}

// Collected in ascending course number, the order of the courses map.
std::vector<std::int64_t> dueCourses(const OrderState& state, std::int64_t now) {
  std::vector<std::int64_t> due;
  for (const auto& [course, record] : state.courses) {
    if (record.status == CourseStatus::Scheduled && record.fireAt && *record.fireAt <= now) due.push_back(course);
  }
  return due;
}

CourseBadge courseBadge(const OrderState& state, std::int64_t courseNo, const CourseGaps& settings, std::int64_t now) {
  const CourseState* record = recordOf(state, courseNo);
  // A course that is Fired or Cancelled shows as fired.
  if (record && record->status != CourseStatus::Scheduled) return {CourseBadge::Kind::Fired};
  if (isWaiting(record) && record->fireAt) {
    // The remaining time is clamped at 0 once the fire time has passed.
    return {.kind = CourseBadge::Kind::Waiting, .remainingMs = std::max<std::int64_t>(0, *record->fireAt - now)};
  }
  // A course with no timer shows its gap: the one from its record if it has one, otherwise the
  // configured gap.
  return {.kind = CourseBadge::Kind::Untimed, .gapMin = record ? record->gapMin : gapFor(state, courseNo, settings)};
}

std::optional<OrderState> withCourseGap(const OrderState& state, std::int64_t courseNo, double gapMin) {
  // The first course has no gap, so it is refused, and so is a NaN gap.
  if (courseNo <= FIRST_COURSE || courseNo > MAX_COURSE || std::isnan(gapMin)) return std::nullopt;
  const CourseState* record = recordOf(state, courseNo);
  // The gap can be set only on a course with no record or a cancelled one.
  if (record && record->status != CourseStatus::Cancelled) return std::nullopt;
  // Truncated and clamped, so 12.9 gives 12, -3 gives 0, and +infinity gives MAX_GAP_MIN.
  const auto gap = static_cast<std::int64_t>(std::clamp(std::trunc(gapMin), 0.0, double(MAX_GAP_MIN)));
  const auto current = state.courseGaps.find(courseNo);
  // Setting the same gap again is refused, so no change is recorded.
  if (current != state.courseGaps.end() && current->second == gap) return std::nullopt;
  OrderState next = state;
  next.courseGaps[courseNo] = gap;
  return next;
}

std::optional<CourseTimer> reschedule(const OrderState& state, std::int64_t courseNo, std::int64_t deltaMin) {
  const CourseState* record = recordOf(state, courseNo);
  if (courseNo <= FIRST_COURSE || !isWaiting(record) || !record->fireAt) return std::nullopt;
  // A gap outside the range (only ever from broken data) counts as its nearest limit.
  const std::int64_t old = std::clamp<std::int64_t>(record->gapMin, 0, MAX_GAP_MIN);
  // The delta is clamped to the gap range, and the new gap is clamped again. The fire time moves
  // by the change that actually applied. For example, a gap of 10 with delta +5 moves the time 5
  // minutes later. With delta -20 the gap becomes 0 and the time moves 10 minutes earlier.
  const std::int64_t gap =
      std::clamp<std::int64_t>(old + std::clamp(deltaMin, -MAX_GAP_MIN, MAX_GAP_MIN), 0, MAX_GAP_MIN);
  return CourseTimer{courseNo, minutesAfter(*record->fireAt, gap - old), gap};
}

std::optional<OrderState> withLineCourse(const OrderState& state, std::string_view lineId, std::int64_t courseNo) {
  return edited(state, [&](OrderState& s) { return edit::lineCourse(s, lineId, courseNo); });
}

// New kitchen lines whose course is waiting on a timer.
std::vector<std::string> heldLineIds(const OrderState& state) {
  std::vector<std::string> held;
  for (const OrderLine& line : state.lines) {
    if (pending(line) && isWaiting(recordOf(state, courseOf(line)))) held.push_back(line.lineId);
  }
  return held;
}

// True when non-voided kitchen lines fall into more than one course, or when any course record is
// not cancelled. When every line is in course 1 and there are no records, it is false.
bool hasCourses(const OrderState& state) {
  std::optional<std::int64_t> seen;
  for (const OrderLine& line : state.lines) {
    if (line.status == LineStatus::Voided || line.custom) continue;
    if (seen && *seen != courseOf(line)) return true;
    seen = courseOf(line);
  }
  return std::any_of(state.courses.begin(), state.courses.end(),
                     [](const auto& entry) { return entry.second.status != CourseStatus::Cancelled; });
}

}  // namespace kavrol
