/*
 * Exercises the print layout through a shared case table, a JSON round trip of a print spec, row
 * rendering at a one-column width and the splitting of a QR line into rows. Specs go in as
 * PrintSpec values or parsed JSON and come back out as rendered rows or as JSON again.
 */
#include "kavrol/printing/print_layout.hpp"

#include <gtest/gtest.h>

#include "case_runner.hpp"
#include "kavrol/printing/print_json.hpp"
#include "kavrol/text/utf8.hpp"

namespace kavrol {
namespace {

// The worked examples and edge cases of the layout through the JSON boundary.
TEST(PrintLayout, SharedCaseTable) { test::runCaseTable("print_layout.json", 50); }

TEST(PrintLayout, SpecJsonRoundTripKeepsAbsentFieldsAbsent) {
  const auto json = api::Json::parse(R"({
    "template": "prebill", "big": "Kavrol",
    "header": [{"label": "Stol", "value": "T12"}],
    "lines": [
      {"text": "Osh", "qty": "2 ×", "right": "130 000", "bold": false, "indent": 2, "separator": true,
       "size": "tall", "align": "center", "role": "item"},
      {"text": "", "fill": "* "},
      {"text": "https://kavrol.uz", "qr": {"size": "s"}}
    ],
    "footer": ["Rahmat!"], "cut": false,
    "bigLook": {"bold": true, "size": "wide", "align": "center"},
    "footerLook": {"size": "tall"}, "blankTop": 1, "blankBottom": 0
  })");
  // Serialising the parsed spec must give back the same JSON, so optional fields the input omits
  // stay omitted instead of reappearing with defaults.
  EXPECT_EQ(toJson(printSpecFromJson(json)), json);
  const auto minimal = api::Json::parse(R"({"template": "report", "lines": [{"text": "x"}]})");
  EXPECT_EQ(toJson(printSpecFromJson(minimal)), minimal);
}

TEST(PrintLayout, DegenerateWidthsNeverLoop) {
  // One column: the legacy title wraps at half a column, which counts as one.
  PrintSpec spec;
  spec.big = "Kavrol";
  spec.lines.push_back({.text = "abc", .qty = "99 ×", .right = "1 000"});
  // Width 1 must still terminate, and the last row joins quantity, text and right column, with the
  // multiplication sign printed as the letter x.
  const auto rows = renderRows(spec, 1);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows.back().text, U"99 x abc 1 000");
}

TEST(PrintLayout, EveryRowOfAQrLineCarriesTheRawData) {
  PrintSpec spec;
  spec.lines.push_back({.text = "https://kavrol.uz/oʻ/" + std::string(60, 'x'), .qr = QrSize::S});
  const auto rows = renderRows(spec, 32);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_TRUE(rows[i].qr);
    EXPECT_EQ(rows[i].qr->data, spec.lines[0].text);
    // Only the first of the three rows is marked first, yet each row holds the whole URL as its
    // data.
    EXPECT_EQ(rows[i].qr->first, i == 0);
  }
}

}  // namespace
}  // namespace kavrol
