/*
 * Tests the money helpers in three ways: a shared JSON case table sent through the same api::call
 * boundary the page uses, a randomized comparison of rnd against a half-away-from-zero rounding
 * worked out here, and fixed checks near the 64-bit limits and on the error texts. Each table case
 * expects either an "error" text or an integer "ok" value.
 */
#include "kavrol/money/money.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "cases.hpp"
#include "kavrol/boundary/api.hpp"

namespace kavrol {
namespace {

// The shared table: every case through the JSON boundary, as the page calls it.
TEST(Money, SharedCaseTable) {
  const auto cases = test::loadCases("money.json");
  // More than 40 cases are required, so an emptied or cut-short file fails instead of passing with
  // nothing checked.
  ASSERT_GT(cases.size(), 40u);
  for (const auto& c : cases) {
    const std::string fn = c["fn"];
    // api::call takes text, so the args are dumped back to a JSON string and the reply is parsed
    // again.
    const auto answer = Json::parse(api::call(fn, c["args"].dump()));
    SCOPED_TRACE(fn + c["args"].dump());
    if (c.contains("error")) {
      // A placeholder takes the place of a missing error, so a case that should fail but succeeded
      // shows as a plain mismatch.
      EXPECT_EQ(answer.value("error", "<no error>"), c["error"].get<std::string>());
    } else {
      // ASSERT ends the test here, so the read below never touches a missing "ok" key.
      ASSERT_TRUE(answer.contains("ok")) << answer.dump();
      EXPECT_EQ(answer["ok"].get<std::int64_t>(), c["ok"].get<std::int64_t>());
    }
  }
}

// rnd against an independent definition: the nearest integer, halves away from zero.
TEST(Money, RndMatchesNearestHalfAwayOnRandomInputs) {
  // The fixed seed makes the 20 000 draws the same on every run, so a failure can be reproduced.
  std::mt19937_64 gen(20261213);
  std::uniform_int_distribution<std::int64_t> nums(-1'000'000'000'000'000, 1'000'000'000'000'000);
  std::uniform_int_distribution<std::int64_t> dens(1, 1'000'000'000);
  for (int i = 0; i < 20'000; ++i) {
    const std::int64_t num = nums(gen), den = dens(gen);
    // Example: num = -7, den = 2 gives q = -3, r = -1, because C++ keeps the numerator's sign in
    // the remainder.
    const std::int64_t q = num / den, r = num % den;  // truncated towards zero
    const std::int64_t mag = (r < 0 ? -r : r);
    // Twice the remainder's size reaching den means a half or more. For -7 / 2: 2 × 1 >= 2, so -3
    // - 1 = -4. For 7 / 3: 2 × 1 < 3, so it stays 2.
    const std::int64_t expected = (2 * mag >= den) ? q + (num < 0 ? -1 : 1) : q;
    ASSERT_EQ(rnd(num, den), expected) << num << " / " << den;
  }
}

TEST(Money, NoOverflowNearTheLimits) {
  constexpr Tiyin big = 100'000'000'000'000;  // 10^14
  EXPECT_EQ(pct(big, 9'999), 99'990'000'000'000);
  EXPECT_EQ(pct(-big, 1'200), -12'000'000'000'000);
  EXPECT_EQ(taxInclusive(big, 10'000), 50'000'000'000'000);
  // INT64_MAX is odd, so its half ends in exactly .5 and must round up to INT64_MAX / 2 + 1.
  EXPECT_EQ(rnd(INT64_MAX, 2), INT64_MAX / 2 + 1);
  EXPECT_EQ(rnd(INT64_MIN + 1, 2), INT64_MIN / 2);
  // big + 50 000 lies exactly halfway between two multiples of 100 000, so it goes up to big + 100
  // 000.
  EXPECT_EQ(roundToUnit(big + 50'000, 100'000), big + 100'000);
}

TEST(Money, FailuresCarryTheSharedTexts) {
  // The inner catch checks the text and rethrows, so EXPECT_THROW still sees a RuleError.
  EXPECT_THROW(
      {
        try {
          rnd(1, 0);
        } catch (const RuleError& e) {
          EXPECT_STREQ(e.what(), "rnd: den = 0");
          throw;
        }
      },
      RuleError);
  EXPECT_THROW(cashHandover(10, 11), RuleError);
  EXPECT_THROW(perPersonShare(10, 0), RuleError);
}

}  // namespace
}  // namespace kavrol
