/*
 * Decodes renderRaster's byte stream back into an image and checks its size and dots. The stream
 * starts with a printer reset and a GS v 0 header, followed by the width in bytes and the height
 * in dots, each little-endian. After that come the dot bytes, row by row. The sizes test shows
 * that a normal character is one byte (8 dots) wide and 12 dots tall.
 */
#include "kavrol/printing/raster.hpp"

#include <gtest/gtest.h>

#include "case_runner.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/printing/bitmap_font.hpp"
#include "kavrol/printing/qr_code.hpp"

namespace kavrol {
namespace {

// The image as the printer reads it back from GS v 0.
struct Image {
  std::size_t width = 0, height = 0;
  std::vector<std::uint8_t> dots;
  // The width counts bytes, so dot x sits in byte x / 8 of row y, most significant bit first.
  bool dark(std::size_t x, std::size_t y) const { return dots[y * width + x / 8] & (0x80 >> (x % 8)); }
};

Image imageOf(const Bytes& out) {
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0x1B, 0x40, 0x1D, 0x76, 0x30, 0x00}));
  Image img;
  img.width = out[6] | out[7] << 8;
  img.height = out[8] | out[9] << 8;
  img.dots.assign(out.begin() + 10, out.begin() + 10 + static_cast<std::ptrdiff_t>(img.width * img.height));
  return img;
}

PrintSpec oneLine(PrintSpecLine line) {
  PrintSpec spec;
  spec.lines.push_back(std::move(line));
  return spec;
}

TEST(Raster, SharedCaseTable) { test::runCaseTable("raster.json", 12); }

TEST(Raster, SizesScaleTheDots) {
  const std::string text(24, 'x');
  const Image wide = imageOf(renderRaster(oneLine({.text = text, .size = PrintSize::Wide}), 48));
  EXPECT_EQ(wide.width, 48u);
  EXPECT_EQ(wide.height, 12u);
  const Image tall = imageOf(renderRaster(oneLine({.text = text, .size = PrintSize::Tall}), 48));
  EXPECT_EQ(tall.width, 24u);
  EXPECT_EQ(tall.height, 24u);
  // Doubling across turns bit pattern 1 0 into 1 1 0 0.
  const DotRows doubled = scaleDots({{0xA5}}, 2, 1);
  // 0xA5 is 10100101, and doubling each bit gives 11001100 00110011, which is 0xCC 0x33.
  EXPECT_EQ(doubled[0], (Bytes{0xCC, 0x33}));
}

TEST(Raster, CentredRowsAreTrimmedAndPadded) {
  const Image img = imageOf(renderRaster(oneLine({.text = "  ab  ", .center = true}), 32));
  EXPECT_EQ(img.width, 17u);  // (32 − 2) / 2 = 15 spaces, then "ab"
  for (std::size_t x = 0; x < 15 * 8; ++x) {
    for (std::size_t y = 0; y < img.height; ++y) ASSERT_FALSE(img.dark(x, y));
  }
}

TEST(Raster, QrImageIsCentredWithAQuietZone) {
  const std::string data = "https://kavrol.uz/r/000147";
  ASSERT_EQ(qrModules(data).size, 25);
  const Image img = imageOf(renderRaster(oneLine({.text = data, .qr = QrSize::M}), 48));
  EXPECT_EQ(img.width, 48u);
  EXPECT_EQ(img.height, 116u);  // (25 + 4) × 4, the address rows dropped
  // The finder pattern starts after the left offset and the quiet zone.
  const std::size_t left = 134, quiet = 8;
  EXPECT_FALSE(img.dark(left + quiet - 1, quiet));
  EXPECT_TRUE(img.dark(left + quiet, quiet));
  EXPECT_FALSE(img.dark(left + quiet, quiet - 1));
  for (std::size_t x = 0; x < left + quiet; ++x) ASSERT_FALSE(img.dark(x, quiet + 1));
}

TEST(Raster, AQrWiderThanThePaperIsCutAtTheEdge) {
  // Version 40 at 4 dots per module is wider than 58 mm paper.
  const DotRows rows = qrToRows(std::string(QR_MAX_BYTES, 'a'), 4, 32);
  // 181 modules at 4 dots is 724 dots, well past 32 bytes (256 dots), so each row is cut to 32
  // bytes but no rows are lost.
  EXPECT_EQ(rows.size(), static_cast<std::size_t>((177 + 4) * 4));
  for (const Bytes& row : rows) ASSERT_EQ(row.size(), 32u);
}

TEST(Raster, TooTallADocumentFailsClearly) {
  PrintSpec spec;
  // 5462 one-row lines at 12 dots each make 65 544 dot rows, more than the two-byte height field
  // can hold.
  for (int i = 0; i < 5462; ++i) spec.lines.push_back({.text = "x"});
  try {
    renderRaster(spec, 48);
    FAIL() << "no failure";
  } catch (const RuleError& e) {
    EXPECT_STREQ(e.what(), "renderRaster: hujjat bitta rasm uchun juda uzun (65535 nuqta qatoridan ortiq)");
  }
  spec.lines.pop_back();  // 5 461 rows: 65 532 dot rows fit
  EXPECT_EQ(imageOf(renderRaster(spec, 48)).height, 65532u);
}

}  // namespace
}  // namespace kavrol
