// The JSON boundary of the core: one entry point that the page (through the
// WebAssembly module) and the command-line tool call with a function name and
// a JSON array of arguments. Inside, everything is typed; JSON lives only here.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kavrol/boundary/json.hpp"

namespace kavrol::api {

using Json = kavrol::Json;

// Bad input at the boundary: a missing or mistyped argument, malformed JSON,
// an unknown function.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Function = Json (*)(const Json& args);

// A function that can also read its arguments straight from their text (a
// large argument is then never built as a JSON value). It answers nothing
// when the text is not in the shape it reads, and the call goes the general
// way, so every answer and every failure stays the same.
using TextFunction = std::optional<Json> (*)(std::string_view argsJson);

struct Entry {
  std::string_view name;
  Function fn;
  TextFunction fromText = nullptr;
};

// Each rule module lists its functions in one table.
std::span<const Entry> moneyFunctions();
std::span<const Entry> localeFunctions();
std::span<const Entry> printFunctions();
std::span<const Entry> templateFunctions();
std::span<const Entry> kitchenFunctions();
std::span<const Entry> checkCalcFunctions();
std::span<const Entry> permissionsFunctions();
std::span<const Entry> clockFunctions();
std::span<const Entry> idsFunctions();
std::span<const Entry> eventsFunctions();
std::span<const Entry> ordersFunctions();
std::span<const Entry> splitFunctions();
std::span<const Entry> floorFunctions();
std::span<const Entry> coursesFunctions();
std::span<const Entry> deviceFunctions();
std::span<const Entry> syncFunctions();

// The constants of the groups that the page reads, all answered at once by
// "constants" when the module has loaded.
Json pinConstants();
Json pushConstants();
Json linkConstants();
Json clockConstants();

// Calls `name` with the JSON array `argsJson`. Always answers, never throws:
// {"ok": result} or {"error": "text"} (a rule's fixed text, or a description
// of the bad input).
std::string call(std::string_view name, std::string_view argsJson);

// Argument readers used by the module tables; they throw InputError.
const Json& arg(const Json& args, std::size_t index);
std::int64_t intArg(const Json& args, std::size_t index);
// The same for any value (a member of an argument): `what` names it in the
// message, "<what> must be an integer".
std::int64_t intValue(const Json& v, const std::string& what);
double numberArg(const Json& args, std::size_t index);
// Reads an argument that must be a whole number, failing with a rule's own text
// when it is not (the rule defines that failure for non-integers).
std::int64_t wholeArg(const Json& args, std::size_t index, const char* ruleText);

}  // namespace kavrol::api
