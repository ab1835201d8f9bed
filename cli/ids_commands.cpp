// Identifiers on the command line: the name-based id that the terminal and the
// hub derive alike (kitchen and pass tickets), for support staff and the hub team.
#include <iostream>

#include "commands.hpp"
#include "kavrol/events/ids.hpp"

namespace kavrol::cli {

namespace {

int uuidFromNameCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) return fail("uuid-from-name", "usage: kavrol-cli uuid-from-name NAME");
  std::cout << uuidFromName(args[0]) << '\n';
  return 0;
}

const Command IDS[] = {
    {"uuid-from-name", "uuid-from-name NAME    print the name-based identifier of NAME", uuidFromNameCommand},
};

}  // namespace

std::span<const Command> idsCommands() { return IDS; }

}  // namespace kavrol::cli
