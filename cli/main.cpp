// kavrol-cli: the core's rules on the command line, JSON in and JSON out.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "commands.hpp"
#include "kavrol/boundary/json_read.hpp"

namespace kavrol::cli {

// Reads until end of input, so a command that calls it waits for standard input to be closed.
std::string readStdin() {
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

// Syntax errors become std::runtime_error; main catches it like any other std::exception, so bad
// JSON ends the command with exit code 2.
Json readStdinJson() {
  try {
    return api::readJson(readStdin());
  } catch (const api::JsonSyntaxError& e) {
    throw std::runtime_error(std::string("standard input is not valid JSON: ") + e.what());
  }
}

int fail(std::string_view command, std::string_view message) {
  std::cerr << "kavrol-cli " << command << ": " << message << '\n';
  return 2;
}

namespace {

// Both the usage list and the command lookup walk the groups in this order, so with two equal
// names the first one listed wins.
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
  // Without a command name the tool prints the usage and exits 2, the bad-input code.
  if (argc < 2) {
    printUsage();
    return 2;
  }
  const std::string_view name = argv[1];
  for (auto group : GROUPS) {
    for (const Command& c : group) {
      if (c.name != name) continue;
      int code = 0;
      try {
        // The handler sees only the words after its own name.
        code = c.run(std::vector<std::string>(argv + 2, argv + argc));
      } catch (const std::exception& e) {
        // Any exception a handler lets through is reported like a bad-input failure, exit code 2.
        code = fail(name, e.what());
      }
      // An answer that never reached its reader (a full disk, a closed pipe)
      // is a failure, whatever the command answered.
      std::cout.flush();
      // Both streams are checked because handlers write through std::cout and also straight to
      // stdout with fwrite; a flush or error on either one turns the result into 1.
      if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "kavrol-cli " << name << ": cannot write standard output\n";
        return 1;
      }
      return code;
    }
  }
  // An unknown name is reported with the usage list and exit code 2.
  std::fprintf(stderr, "kavrol-cli: unknown command \"%s\"\n", argv[1]);
  printUsage();
  return 2;
}
