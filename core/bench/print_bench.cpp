// Paper documents: a 40-line receipt with a QR code in raster mode (target
// under 2 ms) and in text mode, and the glyph lookup of the raster font.
#include <benchmark/benchmark.h>

#include "kavrol/printing/bitmap_font.hpp"
#include "kavrol/printing/print_render.hpp"
#include "kavrol/text/utf8.hpp"

namespace kavrol {
namespace {

// Built fresh per call; the 20 loop passes add two lines each, an item name and its
// quantity-and-amount row, between a bold column header and the totals, QR and footer lines.
PrintSpec receipt40() {
  PrintSpec spec;
  spec.big = "Kavrol Oshxona";
  spec.header = std::vector<HeaderPair>{
      {"Stol", "T12 · Zal"}, {"Chek", "#LOC01-T12-000147"}, {"Ofitsiant", "Dilnoza"}, {"Vaqt", "14:05"}};
  spec.lines.push_back({.text = "Nomi / Soni x Narx / Summa", .bold = true});
  for (int i = 0; i < 20; ++i) {
    spec.lines.push_back({.text = "Toʻy oshi, qoʻy goʻshti bilan №" + std::to_string(i)});
    spec.lines.push_back({.text = "2 x 65 000", .right = "130 000", .indent = 2});
  }
  spec.lines.push_back({.text = "Jami", .right = "2 600 000", .separator = true});
  spec.lines.push_back({.text = "Toʻlovga", .right = "2 860 000", .bold = true, .size = PrintSize::Tall});
  spec.lines.push_back({.text = "https://kavrol.uz/r/LOC01-T12-000147", .center = true, .qr = QrSize::M});
  spec.footer = std::vector<std::string>{"Fiskal chek alohida beriladi", "Rahmat! Yana kutib qolamiz"};
  return spec;
}

void BM_RasterReceipt40WithQr(benchmark::State& state) {
  // The spec and profile are built before the timed loop, so each iteration measures only
  // renderPrint; DoNotOptimize keeps its result from being discarded.
  const PrintSpec spec = receipt40();
  const PrintProfile profile{.widthMm = 80, .renderMode = "raster"};
  for (auto _ : state) benchmark::DoNotOptimize(renderPrint(spec, profile));
}
BENCHMARK(BM_RasterReceipt40WithQr)->Unit(benchmark::kMicrosecond);

void BM_TextReceipt40(benchmark::State& state) {
  const PrintSpec spec = receipt40();
  // Same receipt and paper width as the raster benchmark; only the render mode differs.
  const PrintProfile profile{.widthMm = 80, .renderMode = "escpos_text"};
  for (auto _ : state) benchmark::DoNotOptimize(renderPrint(spec, profile));
}
BENCHMARK(BM_TextReceipt40)->Unit(benchmark::kMicrosecond);

void BM_GlyphLookup(benchmark::State& state) {
  // Decoded once outside the loop, so only the glyph lookups are timed.
  const std::u32string text = utf8::decode("Toʻlovga 159 500 soʻm — К оплате «Итого» Ğ ş № → …");
  for (auto _ : state) {
    unsigned sum = 0;
    // Summing one byte of every glyph makes the result depend on each lookup, so none can be
    // optimized away.
    for (char32_t c : text) sum += glyphBytes(c)[5];
    benchmark::DoNotOptimize(sum);
  }
  // Counts looked-up characters as items, so the report shows characters per second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_GlyphLookup);

}  // namespace
}  // namespace kavrol
