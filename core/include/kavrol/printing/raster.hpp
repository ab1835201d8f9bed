// The raster encoder: the whole document as one bitmap printed with GS v 0,
// every character drawn from the terminal's own font. It does not depend on
// the printer's code pages, and the hub and the terminal produce the same
// bytes.
#pragma once

#include <string_view>
#include <vector>

#include "kavrol/printing/escpos.hpp"
#include "kavrol/printing/print_spec.hpp"

namespace kavrol {

// Dot rows, each a list of bytes (most significant bit leftmost, 1 = black).
using DotRows = std::vector<Bytes>;

// The 12 dot rows of a text row; each character one byte wide.
DotRows textDotRows(std::u32string_view text);

// Bold: every dot row OR-ed with the row below it (the last stays), so
// horizontal strokes grow one dot down while close vertical strokes stay apart.
void fatten(DotRows& rows);

// Each dot repeated sx times across and each row sy times down.
DotRows scaleDots(const DotRows& rows, int sx, int sy);

// A QR Code of the data, px dots per module with a quiet zone of 2 modules,
// centred in the paper width of `columns` bytes; every row `columns` bytes.
DotRows qrToRows(std::string_view data, int px, int columns);

// Dots per module of a QR size: 4 for "m", 3 for "s".
int qrModulePx(QrSize size);

// The whole document: init, one GS v 0 image, feed 3 lines, cut (unless the
// document says not to). Fails with RuleError when the image would be taller
// than GS v 0 can say (65 535 dot rows).
Bytes renderRaster(const PrintSpec& spec, int columns);

inline constexpr int MAX_RASTER_ROWS = 65535;

}  // namespace kavrol
