// Replaying an event log on the command line: the open orders a terminal
// would show after a restart, from the hub-confirmed base and its queued
// events, for support staff and the hub team. The same replay the page runs.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "commands.hpp"
#include "kavrol/boundary/api.hpp"

namespace kavrol::cli {

namespace {

using Json = nlohmann::json;

constexpr std::string_view SHAPE =
    "{\"base\": {order id: order state, ...}, \"events\": [event, ...], \"applied\": [event id, ...]}";

int replay(const std::vector<std::string>& args) {
  if (!args.empty()) return fail("replay", "usage: kavrol-cli replay < log.json (" + std::string(SHAPE) + ")");
  const kavrol::Json input = readStdinJson();
  if (!input.is_object() || !input.contains("events")) {
    return fail("replay", "standard input must be a JSON object " + std::string(SHAPE));
  }
  for (const auto& [key, value] : input.items()) {
    if (key != "base" && key != "events" && key != "applied") return fail("replay", "unknown member \"" + key + "\"");
  }
  const kavrol::Json call = {input["events"], input.value("base", kavrol::Json(nullptr)),
                             input.value("applied", kavrol::Json(nullptr))};
  const Json reply = Json::parse(api::call("replayOrders", call.dump()));
  if (reply.contains("error")) {
    // The boundary names arguments by position; the input names them by member.
    std::string error = reply["error"];
    for (const auto& [position, name] :
         {std::pair{"argument 1", "events"}, {"argument 2", "base"}, {"argument 3", "applied"}}) {
      if (error.starts_with(position)) error = name + error.substr(std::string_view(position).size());
    }
    return fail("replay", error);
  }
  std::cout << reply["ok"].dump() << '\n';
  return 0;
}

const Command ORDERS[] = {
    {"replay", "replay                 open orders after a log: {\"base\", \"events\", \"applied\"} on standard input",
     replay},
};

}  // namespace

std::span<const Command> ordersCommands() { return ORDERS; }

}  // namespace kavrol::cli
