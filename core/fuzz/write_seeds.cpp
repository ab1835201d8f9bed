// Writes the boundary fuzzer's seeds: one input per row of the case tables
// (core/tests/cases/*.json), the row's function with the row's arguments.
// Usage: core_fuzz_seeds <case tables folder> <seeds folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "boundary_input.hpp"
#include "kavrol/boundary/json.hpp"
#include "seeds_folder.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const auto out = kavrol::fuzz::seedsFolder(argc, argv, "case tables folder");
  if (!out) return 2;
  std::set<fs::path> tables;
  for (const auto& entry : fs::directory_iterator(argv[1])) {
    if (entry.path().extension() == ".json") tables.insert(entry.path());
  }
  std::size_t written = 0;
  for (const fs::path& table : tables) {
    std::ifstream in(table);
    const auto rows = nlohmann::ordered_json::parse(in);
    std::size_t row = 0;
    for (const auto& c : rows) {
      const std::string input = kavrol::fuzz::boundaryInput(c["fn"].get<std::string>(), c["args"].dump());
      if (input.empty()) {
        std::fprintf(stderr, "%s row %zu: %s is not a registered function\n", table.filename().c_str(), row,
                     c["fn"].get<std::string>().c_str());
        return 1;
      }
      std::ofstream(*out / (table.stem().string() + "-" + std::to_string(row++)), std::ios::binary) << input;
      ++written;
    }
  }
  std::printf("%zu seeds from %zu case tables\n", written, tables.size());
  return 0;
}
