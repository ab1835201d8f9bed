/*
 * Supplies the version command, which ignores its arguments, prints the KAVROL_VERSION text with
 * puts and exits with code 0.
 */
#include <cstdio>

#include "commands.hpp"

namespace kavrol::cli {

namespace {

int version(const std::vector<std::string>&) {
  std::puts(KAVROL_VERSION);
  return 0;
}

const Command BASIC[] = {
    {"version", "version                print the product version", version},
};

}  // namespace

std::span<const Command> basicCommands() { return BASIC; }

}  // namespace kavrol::cli
