// The start every seed writer shares: `<program> <source> <seeds folder>`,
// the seeds folder emptied for a fresh set.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>

namespace kavrol::fuzz {

// The seeds folder, or nothing (after printing the usage) when the arguments
// are not a source and a folder.
inline std::optional<std::filesystem::path> seedsFolder(int argc, char** argv, const char* source) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <%s> <seeds folder>\n", argv[0], source);
    return std::nullopt;
  }
  const std::filesystem::path out = argv[2];
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  return out;
}

}  // namespace kavrol::fuzz
