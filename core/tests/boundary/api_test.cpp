// The JSON boundary must answer every call with a value or an error, never
// trap: the page's module cannot recover from an abort.
#include "kavrol/boundary/api.hpp"

#include <gtest/gtest.h>

namespace kavrol::api {
namespace {

Json answer(std::string_view name, std::string_view args) { return Json::parse(call(name, args)); }

TEST(Api, AnswersAValue) { EXPECT_EQ(answer("pct", "[12500000, 1000]"), Json({{"ok", 1250000}})); }

TEST(Api, BadInputIsAnErrorValue) {
  struct Case {
    const char* name;
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {"noSuchFunction", "[]", "unknown function: noSuchFunction"},
      {"pct", "[1, ", "arguments are not valid JSON"},
      {"pct", "{\"amount\": 1}", "arguments must be a JSON array"},
      {"pct", "[1]", "argument 2 is missing"},
      {"pct", "[\"1\", 2]", "argument 1 must be an integer"},
      {"pct", "[1.5, 2]", "argument 1 must be an integer"},
      {"pct", "[18446744073709551615, 2]", "integer out of range"},
      {"mulQty", "[null, 2]", "argument 1 must be a number"},
      {"rnd", "[1e300, 1]", "argument 1 must be an integer"},
      {"", "", "unknown function: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.args);
    EXPECT_EQ(answer(c.name, c.args), Json({{"error", c.error}}));
  }
}

TEST(Api, WholeFloatsCountAsIntegers) {
  // JSON from a page may write 5 as 5.0; it is still the integer 5.
  EXPECT_EQ(answer("rnd", "[5.0, 10]"), Json({{"ok", 1}}));
}

}  // namespace
}  // namespace kavrol::api
