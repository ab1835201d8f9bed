#include "kavrol/staff/approval.hpp"

#include <gtest/gtest.h>

#include "case_runner.hpp"

namespace kavrol {
namespace {

TEST(Approvals, SharedCaseTable) { test::runCaseTable("approvals.json", 60); }

// The hub keeps a grant's scope as the terminal asked for it: every scope
// reads back as itself and covers itself.
TEST(Approvals, ScopesReadBackAndCoverThemselves) {
  const AuthScope scopes[] = {
      {"o1", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"o1", "l1", std::nullopt, std::nullopt, std::nullopt},
      {"o1", std::nullopt, std::vector<std::string>{"l1", "l2"}, std::nullopt, std::nullopt},
      {"o1", std::nullopt, std::vector<std::string>{}, ScopeKind::Amount, 4'250'000},
      {"m1", std::nullopt, std::nullopt, ScopeKind::Stop, std::nullopt},
  };
  for (const AuthScope& s : scopes) {
    SCOPED_TRACE(toJson(s).dump());
    EXPECT_EQ(authScopeFromJson(toJson(s)), s);
    EXPECT_TRUE(scopeCovers(s, s));
  }
  EXPECT_FALSE(scopeCovers(scopes[0], scopes[1])) << "a token for the order does not cover one of its lines";
  EXPECT_FALSE(scopeCovers(scopes[4], {"m1", std::nullopt, std::nullopt, ScopeKind::Resume, std::nullopt}));
}

}  // namespace
}  // namespace kavrol
