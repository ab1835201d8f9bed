// The terminal's own hand-drawn monochrome font for raster printing: 8 × 12
// dots per character, so that Cyrillic, Uzbek and Turkish letters and
// typographic punctuation print the same on every printer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavrol {

inline constexpr int GLYPH_W = 8;
inline constexpr int GLYPH_H = 12;

// Rows of "#" (dot) and "." (no dot), 6 characters each: column i sets bit
// (6 − i) of the row's byte. Rows 0–1 of a cell are the zone above
// (diacritics), rows 2–9 the body, rows 10–11 the zone below (cedillas,
// tails); a missing zone is empty.
using GlyphRow = std::string_view;

struct GlyphDef {
  std::array<GlyphRow, 2> above{};
  std::array<GlyphRow, 8> body{};
  std::array<GlyphRow, 2> below{};
};

using GlyphBytes = std::array<std::uint8_t, GLYPH_H>;

// The definition of a character (its own, a shared shape, or a letter with a
// diacritic stamp), or none when the font has no glyph for it.
std::optional<GlyphDef> glyphFor(char32_t c);

// The 12 row bytes of a definition, most significant bit leftmost.
GlyphBytes renderGlyph(const GlyphDef& def);

// The drawn bytes of a character; `NOTDEF`, a visible box, when it has none.
const GlyphBytes& glyphBytes(char32_t c);

extern const GlyphDef NOTDEF;

// The distinct characters of a text (line feeds excepted) without a glyph, in
// order of first appearance: a check for texts before they go on paper.
std::u32string missingGlyphs(std::u32string_view text);

}  // namespace kavrol
