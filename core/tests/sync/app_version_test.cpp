/*
 * Checks that readAppVersion takes major, minor and patch from a tag, ignoring a leading v and any
 * suffix, and refuses incomplete or empty text.
 */
#include "kavrol/sync/app_version.hpp"

#include <gtest/gtest.h>

#include "case_runner.hpp"

namespace kavrol {

TEST(AppVersion, SharedCaseTable) { test::runCaseTable("app_version.json", 14); }

TEST(AppVersion, ReadsThreeNumbers) {
  EXPECT_EQ(readAppVersion("v1.22.333-rc1"), (AppVersion{1, 22, 333}));
  EXPECT_EQ(readAppVersion("1.2."), std::nullopt);
  EXPECT_EQ(readAppVersion(""), std::nullopt);
}

}  // namespace kavrol
