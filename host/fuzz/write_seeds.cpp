// Writes the bridge fuzzer's seeds: each message of the seed list, one
// message of every command, as the page would send it. A command of the
// table without a seed fails the writing, so a new command gets one.
// Usage: host_fuzz_seeds <seed list .json> <seeds folder>
#include <cstdio>
#include <fstream>
#include <set>

#include "commands.hpp"
#include "kavrol/boundary/json.hpp"
#include "seeds_folder.hpp"

int main(int argc, char** argv) {
  const auto out = kavrol::fuzz::seedsFolder(argc, argv, "seed list .json");
  if (!out) return 2;
  std::ifstream in(argv[1]);
  const auto messages = kavrol::Json::parse(in);
  std::set<std::string> seeded;
  std::size_t n = 0;
  for (const auto& message : messages) {
    seeded.insert(message["cmd"].get<std::string>());
    std::ofstream(*out / (message["cmd"].get<std::string>() + "-" + std::to_string(n++)), std::ios::binary)
        << message.dump();
  }
  for (const auto& command : kavrol::host::commandTable()) {
    if (!seeded.contains(std::string(command.name))) {
      std::fprintf(stderr, "%s: no seed for the command %s\n", argv[1], std::string(command.name).c_str());
      return 1;
    }
  }
  std::printf("%zu seeds\n", n);
  return 0;
}
