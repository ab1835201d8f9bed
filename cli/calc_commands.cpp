// The check calculation on the command line: the same JSON shapes the core's
// boundary takes and answers, read from standard input and written to
// standard output. Bad input and rule failures end with exit code 2.
#include <cctype>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "commands.hpp"
#include "kavrol/boundary/api.hpp"

namespace kavrol::cli {

namespace {

using Json = nlohmann::json;
using Input = kavrol::Json;

// Calls a core function with `args` taken from the input members `names`;
// prints its value, or its failure text (the rule's own text, or what is
// wrong with the input, the argument named as its member) on standard error.
int answer(std::string_view command, std::string_view fn, const Input& input,
           std::initializer_list<const char*> names) {
  Input args = Input::array();
  for (const char* name : names) args.push_back(input.contains(name) ? input[name] : Input(nullptr));
  const Json reply = Json::parse(api::call(fn, args.dump()));
  if (!reply.contains("error")) {
    std::cout << reply["ok"].dump() << '\n';
    return 0;
  }
  std::string error = reply["error"];
  std::size_t index = 1;
  for (const char* name : names) {
    const std::string argument = "argument " + std::to_string(index++);
    if (error.starts_with(argument) && !std::isdigit(static_cast<unsigned char>(error[argument.size()]))) {
      error = name + error.substr(argument.size());
      break;
    }
  }
  return fail(command, error);
}

// Standard input as one JSON object; false (after a message) when it is another value.
bool readObject(std::string_view command, Input& input, std::string_view shape) {
  input = readStdinJson();
  if (!input.is_object()) {
    fail(command, "standard input must be a JSON object " + std::string(shape));
    return false;
  }
  return true;
}

int calc(const std::vector<std::string>&) {
  Input input;
  if (!readObject("calc", input, "(a calculation input)")) return 2;
  return answer("calc", "calcCheck", Input{{"input", input}}, {"input"});
}

int refund(const std::vector<std::string>&) {
  constexpr std::string_view SHAPE = "{\"calc\": <calculation result>, \"lines\": [line indexes]}";
  Input input;
  if (!readObject("refund", input, SHAPE)) return 2;
  if (!input.contains("calc") || !input.contains("lines")) return fail("refund", "expected " + std::string(SHAPE));
  return answer("refund", "calcRefund", input, {"calc", "lines"});
}

int split(const std::vector<std::string>&) {
  constexpr std::string_view SHAPE = "{\"total\": n, \"n\": k} or {\"total\": n, \"amounts\": [...]}";
  Input input;
  if (!readObject("split", input, SHAPE)) return 2;
  const bool equal = input.contains("n"), byAmount = input.contains("amounts");
  if (!input.contains("total") || equal == byAmount) return fail("split", "expected " + std::string(SHAPE));
  if (equal) return answer("split", "splitEqual", input, {"total", "n"});
  return answer("split", "splitAmount", input, {"total", "amounts"});
}

const Command CALC[] = {
    {"calc", "calc                   the totals of a check: calculation input (JSON) on standard input", calc},
    {"refund", "refund                 refund amounts of whole lines: {\"calc\", \"lines\"} on standard input", refund},
    {"split", "split                  split a total: {\"total\", \"n\"} equally or {\"total\", \"amounts\"}", split},
};

}  // namespace

std::span<const Command> calcCommands() { return CALC; }

}  // namespace kavrol::cli
