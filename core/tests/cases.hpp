// Loads a shared table of cases (core/tests/cases/*.json), the same tables the
// page's tests run against the WebAssembly module.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kavrol::test {

// `ordered_json` keeps every object's members in the order the table writes
// them, as the page's tests pass them.
template <class J = nlohmann::json>
J loadCases(const std::string& name) {
  const std::string path = std::string(KAVROL_CASES_DIR) + "/" + name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open case table " + path);
  std::stringstream text;
  text << in.rdbuf();
  return J::parse(text.str());
}

}  // namespace kavrol::test
