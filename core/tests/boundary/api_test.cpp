// The JSON boundary must answer every call with a value or an error, never
// trap: the page's module cannot recover from an abort.
#include "kavrol/boundary/api.hpp"

#include <gtest/gtest.h>

#include <algorithm>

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
      {"pct", "[18446744073709551615, 2]", "argument 1 must be an integer"},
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

// The list the page's and the stand-in hub's name checks read: every name
// once, and each one callable.
TEST(Api, FunctionNamesListsEveryFunctionOnce) {
  const Json names = answer("functionNames", "[]").at("ok");
  ASSERT_TRUE(names.is_array());
  ASSERT_GT(names.size(), 100u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name is listed by two groups";
  for (const std::string name : {"functionNames", "constants", "calcCheck", "replayOrders", "floorView"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  for (const Json& name : names) {
    const Json reply = answer(name.get<std::string>(), "[]");
    if (reply.contains("error")) {
      EXPECT_NE(reply["error"].get<std::string>().rfind("unknown function", 0), 0u) << name;
    }
  }
}

}  // namespace
}  // namespace kavrol::api
