// kavrol-cli: the core's rules on the command line, JSON in and JSON out.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "commands.hpp"

namespace kavrol::cli {

std::string readStdin() {
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

int fail(std::string_view command, std::string_view message) {
  std::cerr << "kavrol-cli " << command << ": " << message << '\n';
  return 2;
}

namespace {

const std::span<const Command> GROUPS[] = {basicCommands(), printCommands(), rulesCommands(),
                                           calcCommands(),  idsCommands(),   ordersCommands()};

void printUsage() {
  std::fputs("usage: kavrol-cli <command> [arguments]\ncommands:\n", stderr);
  for (auto group : GROUPS) {
    for (const Command& c : group) std::fprintf(stderr, "  %s\n", std::string(c.usage).c_str());
  }
}

}  // namespace
}  // namespace kavrol::cli

int main(int argc, char** argv) {
  using namespace kavrol::cli;
  if (argc < 2) {
    printUsage();
    return 2;
  }
  const std::string_view name = argv[1];
  for (auto group : GROUPS) {
    for (const Command& c : group) {
      if (c.name != name) continue;
      try {
        return c.run(std::vector<std::string>(argv + 2, argv + argc));
      } catch (const std::exception& e) {
        return fail(name, e.what());
      }
    }
  }
  std::fprintf(stderr, "kavrol-cli: unknown command \"%s\"\n", argv[1]);
  printUsage();
  return 2;
}
