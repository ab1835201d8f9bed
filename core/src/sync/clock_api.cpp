// Clock, saved offset and attendance functions at the JSON boundary. The
// clock's state travels as a plain value: the page keeps the anchor and its
// own time sources, and hands both in on every call.
#include <cmath>

#include "boundary/text_args.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/sync/attendance.hpp"
#include "kavrol/sync/clock.hpp"

namespace kavrol::api {

namespace {

// Accepts only finite numbers within TIME_LIMIT_MS; the error names the argument by index, so a
// bad anchor member reports the anchor argument itself.
double timeValue(const Json& v, std::size_t index) {
  if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > TIME_LIMIT_MS) {
    throw InputError(argName(index) + " must be a time in milliseconds");
  }
  return v.get<double>();
}

double timeArg(const Json& args, std::size_t index) { return timeValue(arg(args, index), index); }

// Null means no offset; otherwise the value must pass the time check before intArg reads it.
std::optional<std::int64_t> optionalMsArg(const Json& args, std::size_t index) {
  if (arg(args, index).is_null()) return std::nullopt;
  timeArg(args, index);
  return intArg(args, index);
}

// {hubMs, monotonicMs} or null.
std::optional<ClockAnchor> anchorArg(const Json& args, std::size_t index) {
  const Json& a = arg(args, index);
  if (a.is_null()) return std::nullopt;
  // Both members must be present; any other members are ignored.
  if (!a.is_object() || !a.contains("hubMs") || !a.contains("monotonicMs")) {
    throw InputError(argName(index) + " must be a clock anchor or null");
  }
  return ClockAnchor{timeValue(a["hubMs"], index), timeValue(a["monotonicMs"], index)};
}

Json anchorJson(const std::optional<ClockAnchor>& anchor) {
  if (!anchor) return nullptr;
  return {{"hubMs", anchor->hubMs}, {"monotonicMs", anchor->monotonicMs}};
}

// A saved offset as stored, {offset_ms, at}, or null.
std::optional<SavedClock> savedArg(const Json& args, std::size_t index) {
  const Json& saved = arg(args, index);
  // A non-object reads as no saved clock without an error; an object is serialised and reparsed so
  // it gets the same checks as stored text.
  return saved.is_object() ? parseSavedClock(saved.dump()) : std::nullopt;
}

Json savedJson(const std::optional<SavedClock>& saved) {
  if (!saved) return nullptr;
  return {{"offset_ms", saved->offsetMs}, {"at", saved->at}};
}

PunchRow punchFrom(const Json& row) {
  // Missing or non-string members read as an empty string.
  const auto text = [&](const char* key) {
    return row.is_object() && row.contains(key) && row[key].is_string() ? row[key].get<std::string>() : std::string();
  };
  // Any non-null clock_out_at counts as clocked out, even a non-string one, which becomes an empty
  // clock-out text.
  const bool out = row.is_object() && row.contains("clock_out_at") && !row["clock_out_at"].is_null();
  return {text("employee_id"), text("clock_in_at"), out ? std::optional(text("clock_out_at")) : std::nullopt};
}

const Entry CLOCK[] = {
    {"Clock.observe",
     [](const Json& a) -> Json {
       // Arguments: current anchor, hub time text, sent time, received time, monotonic now. A
       // non-string hub time becomes empty, fails to parse, and the current anchor comes back
       // unchanged.
       const auto current = anchorArg(a, 0);
       const Json& hubTime = arg(a, 1);
       const auto measured = anchorFromHubTime(hubTime.is_string() ? hubTime.get<std::string>() : std::string(),
                                               timeArg(a, 2), timeArg(a, 3), timeArg(a, 4));
       return anchorJson(measured ? measured : current);
     }},
    {"Clock.offsetMs",
     [](const Json& a) -> Json {
       const auto anchor = anchorArg(a, 0);
       // A null anchor returns null before the time arguments are checked.
       if (!anchor) return nullptr;
       return offsetFromAnchor(*anchor, timeArg(a, 1), timeArg(a, 2));
     }},
    {"Clock.restore",
     [](const Json& a) -> Json {
       const auto current = anchorArg(a, 0);
       const Json& offset = arg(a, 1);
       const double wallNow = timeArg(a, 2), monotonicNow = timeArg(a, 3);
       // Mirrors Clock::restore: an existing anchor or a non-number offset leaves the current
       // anchor and reports used as false, though the time arguments are still checked first.
       const auto restored = current || !offset.is_number()
                                 ? std::nullopt
                                 : anchorFromOffset(offset.get<double>(), wallNow, monotonicNow);
       return {{"used", restored.has_value()}, {"anchor", anchorJson(restored ? restored : current)}};
     }},
    {"serverNow",
     [](const Json& a) -> Json {
       // Checked as a time first, then read as an integer.
       timeArg(a, 0);
       return serverNow(intArg(a, 0), optionalMsArg(a, 1));
     }},
    {"parseSavedClock",
     [](const Json& a) -> Json {
       const Json& raw = arg(a, 0);
       // A non-string argument yields null rather than an error.
       return savedJson(raw.is_string() ? parseSavedClock(raw.get<std::string>()) : std::nullopt);
     }},
    {"usableOffset",
     [](const Json& a) -> Json {
       const auto offset = usableOffset(savedArg(a, 0), timeArg(a, 1));
       return offset ? Json(*offset) : Json();
     }},
    {"shouldResave", [](const Json& a) -> Json { return shouldResave(savedArg(a, 0), timeArg(a, 1), timeArg(a, 2)); }},
    {"latestPunch",
     [](const Json& a) -> Json {
       const Json& rows = arg(a, 0);
       if (!rows.is_array()) throw InputError("argument 1 must be a list of records");
       std::vector<PunchRow> punches;
       for (const Json& row : rows) punches.push_back(punchFrom(row));
       const PunchRow* latest = latestPunch(punches, stringArg(a, 1));
       // punches was built one-for-one from rows, so the pointer's index returns the original JSON
       // row untouched.
       return latest ? rows[static_cast<std::size_t>(latest - punches.data())] : Json();
     }},
    {"punchState",
     [](const Json& a) -> Json {
       const Json& record = arg(a, 0);
       // A null record has no punch, which reads as out.
       const auto punch = record.is_null() ? std::nullopt : std::optional(punchFrom(record));
       return std::string(punchStateName(punchState(punch ? &*punch : nullptr)));
     }},
};

}  // namespace

std::span<const Entry> clockFunctions() { return CLOCK; }

Json clockConstants() {
  // Exposes the clock limits under their constant names.
  return {{"MAX_CLOCK_SKEW_MS", MAX_CLOCK_SKEW_MS},
          {"MAX_SAVED_AGE_MS", MAX_SAVED_AGE_MS},
          {"RESAVE_DELTA_MS", RESAVE_DELTA_MS},
          {"RESAVE_EVERY_MS", RESAVE_EVERY_MS}};
}

}  // namespace kavrol::api
