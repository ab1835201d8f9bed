// The data of the raster font (font_glyphs.cpp), read by bitmap_font.cpp.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "kavrol/printing/bitmap_font.hpp"

namespace kavrol::font {

// The drawn glyphs as text blocks (see font_glyphs.cpp).
extern const std::string_view DRAWN;

// A character drawn with another one's bitmap.
struct Shared {
  char32_t c;
  char32_t base;
};

enum class Zone { Above, Below };

// The two rows of a diacritic or tail in the zone above or below the body.
struct Stamp {
  Zone zone;
  std::array<GlyphRow, 2> rows;
};

// A letter drawn as its base letter with a stamp.
struct Composed {
  char32_t c;
  char32_t base;
  Stamp stamp;
};

std::span<const Shared> shared();
std::span<const Composed> composed();

}  // namespace kavrol::font
