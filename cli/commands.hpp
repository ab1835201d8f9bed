// The subcommands of kavrol-cli. Each group of commands lives in its own file
// and lists itself in one table; main.cpp only dispatches.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/boundary/json.hpp"

namespace kavrol::cli {

// A subcommand gets its arguments (after its name) and answers an exit code:
// 0 done, 2 bad input (a clear message already written to standard error).
// Whatever it answers, the tool exits 1 when its output could not be written.
using Handler = int (*)(const std::vector<std::string>& args);

struct Command {
  std::string_view name;
  std::string_view usage;  // one line, shown by `kavrol-cli` without arguments
  Handler run;
};

std::span<const Command> basicCommands();
std::span<const Command> printCommands();
std::span<const Command> rulesCommands();
std::span<const Command> calcCommands();
std::span<const Command> idsCommands();
std::span<const Command> ordersCommands();

// Reads all of standard input as text.
std::string readStdin();

// Standard input as JSON, read as the core reads its arguments (nesting
// deeper than the core takes is refused). Throws std::runtime_error
// "standard input is not valid JSON: <what, where>".
Json readStdinJson();

// Writes "kavrol-cli <command>: <message>" to standard error and answers 2.
int fail(std::string_view command, std::string_view message);

}  // namespace kavrol::cli
