// Helpers for the host's tests: temporary folders, files, and running the
// real kavrol-pos program with a prepared environment.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kavrol::host::test {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the test.
struct TempDir {
  fs::path path;
  TempDir();
  TempDir(const TempDir&) = delete;
  ~TempDir();
};

std::string readFile(const fs::path& file);
void writeFile(const fs::path& file, const std::string& content);

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs kavrol-pos with `arguments` and exactly the environment `env`.
ProgramRun runProgram(const std::string& arguments, const std::map<std::string, std::string>& env);

}  // namespace kavrol::host::test
