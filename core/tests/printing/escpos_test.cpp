#include "kavrol/printing/escpos.hpp"

#include <gtest/gtest.h>

#include <set>

#include "case_runner.hpp"
#include "kavrol/printing/print_render.hpp"

namespace kavrol {
namespace {

// The byte-exact examples: documents, code pages, native QR, feed and cut.
TEST(EscPos, SharedCaseTable) { test::runCaseTable("escpos.json", 40); }

TEST(EscPos, EveryCyrillicLetterHasItsCp866Byte) {
  for (char32_t c = U'А'; c <= U'я'; ++c) EXPECT_TRUE(cp866Byte(c)) << static_cast<int>(c);
  // Distinct bytes: no two letters print alike.
  std::set<std::uint8_t> bytes;
  for (char32_t c = U'А'; c <= U'я'; ++c) bytes.insert(*cp866Byte(c));
  EXPECT_EQ(bytes.size(), 64u);
}

TEST(EscPos, RenderPrintChoosesTheEncoderByMode) {
  PrintSpec spec;
  spec.lines.push_back({.text = "Oʻzbek"});
  const PrintProfile text{.widthMm = 58};
  PrintProfile raster = text;
  raster.renderMode = "raster";
  EXPECT_EQ(renderPrint(spec, text), renderEscPos(spec, text));
  const Bytes image = renderPrint(spec, raster);
  ASSERT_GT(image.size(), 10u);
  EXPECT_EQ(image[2], 0x1D);  // GS v 0 right after init
  EXPECT_EQ(image[3], 0x76);
}

}  // namespace
}  // namespace kavrol
