// The single layout of paper documents: a `PrintSpec` becomes the rows of text
// that appear on paper. The text encoder, the raster encoder and the on-screen
// view all use it, and the hub lays documents out by the same rules, so a
// document printed by either is identical row for row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kavrol/printing/print_spec.hpp"

namespace kavrol {

// 48 columns from 80 mm paper on, otherwise 32.
int columnsFor(int widthMm);
// Half the columns for "wide" and "large".
int columnsAt(int columns, std::optional<PrintSize> size);

// Word wrapping at runs of white space (no-break and thin spaces included);
// words longer than the width are cut. An empty text gives one empty row.
std::vector<std::u32string> wrapText(std::u32string_view text, int width);

// Characters the printer's own font lacks, replaced (text mode only).
std::u32string toPrinterText(std::u32string_view text);

// Prepends spaces so that the text stands in the middle of `width`.
std::u32string centered(std::u32string_view text, int width);

// `plain` true is text mode (every row through toPrinterText); false is raster
// mode, whose font draws those characters.
std::vector<PrintRow> renderRows(const PrintSpec& spec, int columns, bool plain = true);

// The rows as they look on paper, for an on-screen view.
std::vector<std::string> renderPlain(const PrintSpec& spec, int columns, bool plain = true);

bool isWhiteSpace(char32_t c);

}  // namespace kavrol
