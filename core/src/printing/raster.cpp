/*
 * Renders a print spec as one ESC/POS raster image: text rows become glyph dot rows, thickened by
 * fatten and enlarged by scaleDots, and QR rows become centred module grids from qrToRows. The
 * blocks are stacked, padded to one byte width and framed by init, a GS v 0 header, a feed and an
 * optional cut. Each dot row holds one bit per dot, with the leftmost dot in the high bit.
 */
#include "kavrol/printing/raster.hpp"

#include <algorithm>
#include <array>

#include "kavrol/money/money.hpp"
#include "kavrol/printing/bitmap_font.hpp"
#include "kavrol/printing/print_layout.hpp"
#include "kavrol/printing/qr_code.hpp"

namespace kavrol {

namespace {

// The width bytes count bytes per row and the height bytes count dot rows.
constexpr std::array<std::uint8_t, 4> GS_V_0 = {0x1D, 0x76, 0x30, 0x00};  // normal density; then xL xH yL yH
constexpr int QUIET_ZONE = 2;                                             // modules
constexpr std::uint8_t RASTER_FEED = 3;

// Every byte with each bit doubled: 1 0 → 1 1 0 0, as two bytes.
const std::array<std::uint16_t, 256>& doubledBits() {
  // Bit i of b sets bits 2i and 2i+1, so b = 0x81 gives 0xC003: high byte 0xC0 is the left half
  // and 0x03 the right.
  static const auto table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
      std::uint16_t v = 0;
      for (int i = 0; i < 8; ++i) {
        if (b >> i & 1) v |= static_cast<std::uint16_t>(0b11u << (2 * i));
      }
      t[b] = v;
    }
    return t;
  }();
  return table;
}

struct Scale {
  int sx = 1, sy = 1;
};

// Big style doubles both ways whatever the size, no size gives 1×1, and Tall gives {1, 2}.
Scale scaleOf(const PrintRow& row) {
  if (row.style == RowStyle::Big) return {2, 2};
  if (!row.size) return {};
  switch (*row.size) {
    case PrintSize::Large: return {2, 2};
    case PrintSize::Wide: return {2, 1};
    case PrintSize::Tall: break;
  }
  return {1, 2};
}

std::u32string_view trimmed(std::u32string_view text) {
  while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Centring pads the trimmed text to the characters that fit at the row's size, before scaling, and
// Big rows are never padded. Bold is applied before scaling, so scaled strokes thicken too.
DotRows textBlock(const PrintRow& row, int columns) {
  std::u32string_view text = row.text;
  std::u32string centredText;
  if (row.center && row.style != RowStyle::Big) {
    centredText = centered(trimmed(text), columnsAt(columns, row.size));
    text = centredText;
  }
  DotRows dots = textDotRows(text);
  if (row.style == RowStyle::Bold) fatten(dots);
  const Scale s = scaleOf(row);
  return s.sx == 1 && s.sy == 1 ? dots : scaleDots(dots, s.sx, s.sy);
}

}  // namespace

DotRows textDotRows(std::u32string_view text) {
  DotRows rows(GLYPH_H, Bytes(text.size()));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const GlyphBytes& g = glyphBytes(text[i]);
    for (int r = 0; r < GLYPH_H; ++r) rows[static_cast<std::size_t>(r)][i] = g[static_cast<std::size_t>(r)];
  }
  return rows;
}

// Row r takes the ink of row r + 1 before that row is itself changed; the bottom row stays as is.
void fatten(DotRows& rows) {
  for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
    Bytes& row = rows[r];
    const Bytes& below = rows[r + 1];
    for (std::size_t i = 0; i < row.size() && i < below.size(); ++i) row[i] |= below[i];
  }
}

// Only sx == 2 widens, high byte first so left dots stay left; other sx values copy the row. Each
// row repeats sy times.
DotRows scaleDots(const DotRows& rows, int sx, int sy) {
  DotRows out;
  out.reserve(rows.size() * static_cast<std::size_t>(sy));
  for (const Bytes& row : rows) {
    Bytes wide;
    if (sx == 2) {
      wide.reserve(row.size() * 2);
      for (std::uint8_t b : row) {
        const std::uint16_t d = doubledBits()[b];
        wide.push_back(static_cast<std::uint8_t>(d >> 8));
        wide.push_back(static_cast<std::uint8_t>(d & 0xFF));
      }
    } else {
      wide = row;
    }
    for (int k = 0; k < sy; ++k) out.push_back(wide);
  }
  return out;
}

int qrModulePx(QrSize size) { return size == QrSize::M ? 4 : 3; }

// Example: 25 modules at px 4 give (25 + 4) × 4 = 116 dots; on 48 columns (384 dots) left = 134.
// Quiet-zone dots stay blank and dots past the paper edge are dropped.
DotRows qrToRows(std::string_view data, int px, int columns) {
  const QrMatrix qr = qrModules(data);
  const int side = (qr.size + 2 * QUIET_ZONE) * px;
  const int widthDots = columns * 8;
  const int left = std::max(0, (widthDots - side) / 2);
  DotRows rows(static_cast<std::size_t>(side), Bytes(static_cast<std::size_t>(columns)));
  for (int y = 0; y < side; ++y) {
    const int my = y / px - QUIET_ZONE;
    if (my < 0 || my >= qr.size) continue;
    Bytes& row = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < side && left + x < widthDots; ++x) {
      const int mx = x / px - QUIET_ZONE;
      if (mx < 0 || mx >= qr.size || !qr.at(my, mx)) continue;
      const int dot = left + x;
      row[static_cast<std::size_t>(dot / 8)] |= static_cast<std::uint8_t>(0x80 >> (dot % 8));
    }
  }
  return rows;
}

Bytes renderRaster(const PrintSpec& spec, int columns) {
  DotRows image;
  for (const PrintRow& row : renderRows(spec, columns, false)) {
    DotRows block;
    if (row.qr) {
      // Only the QR row marked first draws the code.
      if (!row.qr->first) continue;
      block = qrToRows(row.qr->data, qrModulePx(row.qr->size), columns);
    } else {
      block = textBlock(row, columns);
    }
    image.insert(image.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    // Stops early once over the limit; the check below then throws.
    if (image.size() > static_cast<std::size_t>(MAX_RASTER_ROWS)) break;
  }
  if (image.size() > static_cast<std::size_t>(MAX_RASTER_ROWS)) {
    throw RuleError("renderRaster: hujjat bitta rasm uchun juda uzun (" + std::to_string(MAX_RASTER_ROWS) +
                    " nuqta qatoridan ortiq)");
  }
  // Starts at 1 so the header width is never zero; shorter rows are zero-padded up to it.
  std::size_t width = 1;
  for (const Bytes& row : image) width = std::max(width, row.size());
  if (width > 0xFFFF) throw RuleError("renderRaster: hujjat juda keng");

  Bytes out;
  out.reserve(16 + width * image.size());
  append(out, cmd::INIT);
  append(out, GS_V_0);
  const std::size_t height = image.size();
  append(out, std::array<std::uint8_t, 4>{std::uint8_t(width & 0xFF), std::uint8_t(width >> 8),
                                          std::uint8_t(height & 0xFF), std::uint8_t(height >> 8)});
  for (const Bytes& row : image) {
    out.insert(out.end(), row.begin(), row.end());
    out.insert(out.end(), width - row.size(), 0);
  }
  append(out, cmd::feed(RASTER_FEED));
  if (spec.cut.value_or(true)) append(out, cmd::CUT);
  return out;
}

}  // namespace kavrol
