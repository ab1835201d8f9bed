// Writes the bridge fuzzer's seeds: each message of the seed list, one
// message of every command, as the page would send it. A command of the
// table without a seed fails the writing, so a new command gets one.
// Usage: host_fuzz_seeds <seed list .json> <seeds folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "commands.hpp"
#include "kavrol/boundary/json.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <seed list .json> <seeds folder>\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[2];
  fs::remove_all(out);
  fs::create_directories(out);
  std::ifstream in(argv[1]);
  const auto messages = kavrol::Json::parse(in);
  std::set<std::string> seeded;
  std::size_t n = 0;
  for (const auto& message : messages) {
    seeded.insert(message["cmd"].get<std::string>());
    std::ofstream(out / (message["cmd"].get<std::string>() + "-" + std::to_string(n++)), std::ios::binary)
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
