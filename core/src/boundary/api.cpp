/*
 * Exposes the core's functions by name to a caller that passes a JSON argument array as text and
 * gets back JSON text. groups() lists every function group, table() indexes all their entries by
 * name once, and call() looks a name up, runs the entry and wraps the result as {"ok":…} or the
 * failure as {"error":…}. The argument helpers throw on bad input, and call() turns those throws
 * into error answers instead of letting them escape.
 */
#include "kavrol/boundary/api.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "kavrol/boundary/json_number.hpp"
#include "kavrol/boundary/json_read.hpp"
#include "kavrol/events/event.hpp"
#include "kavrol/events/ids.hpp"
#include "kavrol/events/order_events.hpp"
#include "kavrol/floor/area_hours.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/orders/courses.hpp"
#include "kavrol/orders/order_state.hpp"
#include "kavrol/staff/approval_api.hpp"

namespace kavrol::api {

namespace {

using Table = std::unordered_map<std::string_view, const Entry*>;

// Declared ahead because the functionNames entry in BOUNDARY calls it before its definition below.
std::span<const std::span<const Entry>> groups();

// The boundary's own functions.
const Entry BOUNDARY[] = {
    // Every function's name as the groups list it, sorted: the one list the
    // page's wrappers and the stand-in hub's calls are checked against (a name
    // two groups both list would show twice).
    {"functionNames",
     [](const Json&) -> Json {
       std::vector<std::string_view> names;
       for (std::span<const Entry> group : groups()) {
         for (const Entry& e : group) names.push_back(e.name);
       }
       std::sort(names.begin(), names.end());
       return names;
     }},
    // The constants the page needs, by group; the page reads them once, when
    // the module has loaded.
    {"constants",
     [](const Json&) -> Json {
       return {{"pin", pinConstants()},
               {"push", pushConstants()},
               {"link", linkConstants()},
               {"clock", clockConstants()},
               {"ids", {{"UUIDV7_RANDOM_BYTES", UUIDV7_RANDOM_BYTES}, {"EVENT_RANDOM_BYTES", EVENT_RANDOM_BYTES}}},
               {"courses", {{"MAX_COURSE", MAX_COURSE}}},
               {"orders", {{"MAX_SERVERS", MAX_SERVERS}, {"SERVERS_RATE_BP", SERVERS_RATE_BP}}},
               {"events",
                {{"AGGREGATE_TYPES", EnumNames<AggregateType>::names}, {"TENDER_TYPES", EnumNames<TenderType>::names}}},
               {"floor", {{"WEEKDAYS", EnumNames<Weekday>::names}}}};
     }},
};

std::span<const std::span<const Entry>> groups() {
  // A function-local static, built on the first call and shared afterwards; BOUNDARY comes first,
  // so its entries win any name clash in table().
  static const std::span<const Entry> all[] = {
      BOUNDARY,          moneyFunctions(),     templateFunctions(),    kitchenFunctions(), printFunctions(),
      localeFunctions(), checkCalcFunctions(), permissionsFunctions(), clockFunctions(),   idsFunctions(),
      eventsFunctions(), floorFunctions(),     coursesFunctions(),     ordersFunctions(),  splitFunctions(),
      syncFunctions(),   deviceFunctions(),    approvalFunctions()};
  return all;
}

const Table& table() {
  // Built once on first use. emplace leaves an existing key untouched, so a name listed by two
  // groups resolves to the entry from the earlier group.
  static const Table all = [] {
    Table t;
    for (std::span<const Entry> group : groups()) {
      for (const Entry& e : group) t.emplace(e.name, &e);
    }
    return t;
  }();
  return all;
}

// Building through Json lets dump() escape quotes or control characters in the text.
std::string answerError(const std::string& text) { return Json{{"error", text}}.dump(); }

}  // namespace

// The index counts from zero but the message counts from one: index 0 on an empty array reports
// "argument 1 is missing".
const Json& arg(const Json& args, std::size_t index) {
  if (index >= args.size()) throw InputError("argument " + std::to_string(index + 1) + " is missing");
  return args[index];
}

std::int64_t intArg(const Json& args, std::size_t index) {
  return intValue(arg(args, index), "argument " + std::to_string(index + 1));
}

std::int64_t intValue(const Json& v, const std::string& what) {
  const auto n = exactInteger(v);
  if (!n) throw InputError(what + " must be an integer");
  return *n;
}

double numberArg(const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_number()) throw InputError("argument " + std::to_string(index + 1) + " must be a number");
  return v.get<double>();
}

// Unlike intArg, a non-integer here is a RuleError carrying the caller's own text rather than an
// InputError.
std::int64_t wholeArg(const Json& args, std::size_t index, const char* ruleText) {
  const auto n = exactInteger(arg(args, index));
  if (!n) throw RuleError(ruleText);
  return *n;
}

std::string call(std::string_view name, std::string_view argsJson) {
  const auto found = table().find(name);
  if (found == table().end()) return answerError("unknown function: " + std::string(name));
  const Entry& entry = *found->second;
  try {
    // An entry may read its raw argument text itself; an empty optional falls through to the
    // generic path, which parses the text as a JSON array.
    if (entry.fromText) {
      if (const auto answer = entry.fromText(argsJson)) return "{\"ok\":" + answer->dump() + "}";
    }
    const Json args = readJson(argsJson);
    if (!args.is_array()) return answerError("arguments must be a JSON array");
    return "{\"ok\":" + entry.fn(args).dump() + "}";
  } catch (const JsonSyntaxError&) {
    return answerError("arguments are not valid JSON");
  } catch (const Json::exception& e) {
    return answerError(std::string("bad arguments: ") + e.what());
  } catch (const std::exception& e) {
    return answerError(e.what());
  }
}

}  // namespace kavrol::api
