// Runs a shared case table through the JSON boundary, exactly as the page's
// tests do through the WebAssembly module: each case answers its "ok" value
// or its "error" text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cases.hpp"
#include "kavrol/boundary/api.hpp"

namespace kavrol::test {

inline void runCaseTable(const std::string& file, std::size_t atLeast) {
  // The arguments go in as the table writes them (a name's languages keep their order).
  const auto cases = loadCases<nlohmann::ordered_json>(file);
  ASSERT_GE(cases.size(), atLeast);
  for (const auto& c : cases) {
    const std::string fn = c["fn"];
    SCOPED_TRACE(fn + c["args"].dump() + (c.contains("why") ? " — " + c["why"].get<std::string>() : ""));
    const auto answer = nlohmann::json::parse(api::call(fn, c["args"].dump()));
    if (c.contains("error")) {
      EXPECT_EQ(answer, nlohmann::json({{"error", nlohmann::json(c["error"])}}));
    } else {
      EXPECT_EQ(answer, nlohmann::json({{"ok", nlohmann::json(c["ok"])}}));
    }
  }
}

}  // namespace kavrol::test
