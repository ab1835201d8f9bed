/*
 * Checks that qrModules picks the smallest QR version that holds the data, and that it draws the
 * fixed patterns where the standard puts them. The matrix side n is 17 + 4 × version, so 21, 25
 * and 177 are versions 1, 2 and 40.
 */
#include "kavrol/printing/qr_code.hpp"

#include <gtest/gtest.h>

#include "case_runner.hpp"
#include "kavrol/money/money.hpp"

namespace kavrol {
namespace {

// Matrices made by an independent encoder (qrencode, level L).
TEST(QrCode, SharedCaseTable) { test::runCaseTable("qr.json", 4); }

TEST(QrCode, VersionIsTheSmallestThatHoldsTheData) {
  struct Case {
    std::string data;
    int size;
  };
  const Case cases[] = {
      {std::string(17, 'a'), 21},    {std::string(18, 'a'), 25},  // byte mode, versions 1 and 2
      {std::string(41, '7'), 21},    {std::string(42, '7'), 25},  // numeric
      {std::string(25, 'A'), 21},    {std::string(26, 'A'), 25},  // alphanumeric
      {std::string(2953, 'a'), 177}, {"", 21},
  };
  for (const auto& c : cases) EXPECT_EQ(qrModules(c.data).size, c.size) << c.data.size();
  // 2953 bytes is all that version 40 holds, so one byte more throws RuleError, while empty data
  // still gives version 1.
  EXPECT_THROW(qrModules(std::string(2954, 'a')), RuleError);
}

TEST(QrCode, FunctionPatternsStandWhereTheStandardPutsThem) {
  const QrMatrix qr = qrModules("https://kavrol.uz/chek/LOC01-T02-000147?t=1");
  const int n = qr.size;
  for (auto [r0, c0] : {std::pair{0, 0}, std::pair{0, n - 7}, std::pair{n - 7, 0}}) {
    for (int i = 0; i < 7; ++i) {
      EXPECT_TRUE(qr.at(r0, c0 + i));
      EXPECT_TRUE(qr.at(r0 + 6, c0 + i));
      EXPECT_TRUE(qr.at(r0 + i, c0));
      EXPECT_TRUE(qr.at(r0 + 3, c0 + 3));
    }
  }
  // The timing row and column alternate between the separators, dark on even indices from 8 to n −
  // 9.
  for (int i = 8; i < n - 8; ++i) {
    EXPECT_EQ(qr.at(6, i), i % 2 == 0);
    EXPECT_EQ(qr.at(i, 6), i % 2 == 0);
  }
  EXPECT_TRUE(qr.at(n - 8, 8));  // the dark module
}

}  // namespace
}  // namespace kavrol
