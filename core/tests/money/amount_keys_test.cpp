#include "kavrol/money/amount_keys.hpp"

#include <gtest/gtest.h>

#include "case_runner.hpp"

namespace kavrol {
namespace {

TEST(AmountKeys, SharedCaseTable) { test::runCaseTable("amount_keys.json", 20); }

// Typing any run of keys never leaves more than twelve digits, and the entry
// always reads back as whole so'm.
TEST(AmountKeys, NoKeySequenceGrowsPastTwelveDigits) {
  const char* keys[] = {"7", "000", "0", "back", "9"};
  std::string entry;
  for (int i = 0; i < 500; ++i) {
    entry = amountKey(entry, keys[(i * 7 + i / 3) % 5], false);
    ASSERT_LE(entry.size(), MAX_AMOUNT_DIGITS);
    ASSERT_EQ(amountOfEntry(entry) % 100, 0);
  }
}

}  // namespace
}  // namespace kavrol
