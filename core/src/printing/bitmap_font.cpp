/*
 * Builds the raster font once and turns each glyph into 12 bytes of dots. Drawn text blocks come
 * first, then shared characters that copy another character's definition, then composed letters
 * that replace a base letter's top or bottom rows. All lookups go through one lazily built Font.
 * Characters below 0x500 are found through a pointer array and the rest through a hash map;
 * characters without a glyph get the NOTDEF box. glyphFor returns the definition, glyphBytes the
 * rendered rows, and missingGlyphs the characters a text cannot print.
 */
#include "kavrol/printing/bitmap_font.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "kavrol/text/utf8.hpp"
#include "printing/font_glyphs.hpp"

namespace kavrol {

// Only the body is given; the above and below rows stay empty and render as zero bytes.
const GlyphDef NOTDEF = {.body = {"######", "#....#", "#.#..#", "#..#.#", "#....#", "#....#", "#....#", "######"}};

namespace {

constexpr std::size_t CELL = 6;     // dots of a definition row
constexpr std::size_t PITCH = 7;    // a row and the space after it
constexpr char32_t DIRECT = 0x500;  // characters below this are looked up in an array

// One block of the drawn text: its names line and its 12 row lines.
void readBlock(const std::vector<std::string_view>& lines, std::unordered_map<char32_t, GlyphDef>& out) {
  std::vector<char32_t> names;
  std::string_view header = lines[0];
  while (!header.empty()) {
    const auto start = header.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    header.remove_prefix(start);
    const auto end = std::min(header.find(' '), header.size());
    const std::string_view name = header.substr(0, end);
    names.push_back(name == "space" ? U' ' : utf8::decode(name).front());
    header.remove_prefix(end);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    GlyphDef def;
    const auto row = [&](std::size_t r) { return lines[1 + r].substr(i * PITCH, CELL); };
    for (std::size_t r = 0; r < 2; ++r) def.above[r] = row(r);
    for (std::size_t r = 0; r < 8; ++r) def.body[r] = row(2 + r);
    for (std::size_t r = 0; r < 2; ++r) def.below[r] = row(10 + r);
    out.try_emplace(names[i], def);  // the first definition wins (lookup order)
  }
}

std::unordered_map<char32_t, GlyphDef> readDrawn() {
  std::unordered_map<char32_t, GlyphDef> drawn;
  std::vector<std::string_view> block;
  std::string_view text = font::DRAWN;
  while (!text.empty()) {
    const auto end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // The min keeps the last line, which may lack a newline, from removing past the end.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.starts_with("# ")) continue;
    if (line.empty()) {
      if (!block.empty()) readBlock(block, drawn);
      block.clear();
      continue;
    }
    block.push_back(line);
  }
  // Flushes the final block when the text does not end with a blank line.
  if (!block.empty()) readBlock(block, drawn);
  return drawn;
}

// Every character with a glyph and its definition, resolved once.
struct Font {
  std::unordered_map<char32_t, GlyphDef> defs;
  std::array<const GlyphBytes*, DIRECT> direct{};
  std::unordered_map<char32_t, GlyphBytes> bytes;
  GlyphBytes notdef{};

  // The order matters: shared and composed entries look up their base with at(), which throws if
  // the base is not yet defined. try_emplace lets an earlier definition win, so a drawn glyph
  // outranks a shared or composed one.
  Font() : defs(readDrawn()) {
    for (const font::Shared& s : font::shared()) defs.try_emplace(s.c, defs.at(s.base));
    for (const font::Composed& c : font::composed()) {
      GlyphDef def = defs.at(c.base);
      (c.stamp.zone == font::Zone::Above ? def.above : def.below) = c.stamp.rows;
      defs.try_emplace(c.c, def);
    }
    for (const auto& [c, def] : defs) bytes.emplace(c, renderGlyph(def));
    // These pointers into bytes stay valid because unordered_map does not move its elements and
    // bytes is not changed afterwards.
    for (const auto& [c, b] : bytes) {
      if (c < DIRECT) direct[c] = &b;
    }
    notdef = renderGlyph(NOTDEF);
  }
};

const Font& theFont() {
  // Built on the first call and shared by every later call.
  static const Font font;
  return font;
}

// The first dot maps to bit 6 and the sixth to bit 1; bits 7 and 0 stay clear. For example
// "#....#" gives 0x40|0x02 = 0x42; only '#' counts as ink.
std::uint8_t rowByte(GlyphRow row) {
  std::uint8_t b = 0;
  for (std::size_t i = 0; i < std::min(row.size(), CELL); ++i) {
    if (row[i] == '#') b |= static_cast<std::uint8_t>(1u << (6 - i));
  }
  return b;
}

}  // namespace

std::optional<GlyphDef> glyphFor(char32_t c) {
  const auto& defs = theFont().defs;
  const auto found = defs.find(c);
  if (found == defs.end()) return std::nullopt;
  return found->second;
}

GlyphBytes renderGlyph(const GlyphDef& def) {
  GlyphBytes out{};
  for (std::size_t r = 0; r < 2; ++r) out[r] = rowByte(def.above[r]);
  for (std::size_t r = 0; r < 8; ++r) out[2 + r] = rowByte(def.body[r]);
  for (std::size_t r = 0; r < 2; ++r) out[10 + r] = rowByte(def.below[r]);
  return out;
}

const GlyphBytes& glyphBytes(char32_t c) {
  const Font& font = theFont();
  // Below DIRECT, a null pointer means the character has no glyph.
  if (c < DIRECT) return font.direct[c] ? *font.direct[c] : font.notdef;
  const auto found = font.bytes.find(c);
  return found == font.bytes.end() ? font.notdef : found->second;
}

std::u32string missingGlyphs(std::u32string_view text) {
  std::u32string missing;
  for (char32_t c : text) {
    // Newlines are ignored, and each missing character is reported once, in order of first
    // appearance.
    if (c == U'\n' || glyphFor(c) || missing.find(c) != std::u32string::npos) continue;
    missing.push_back(c);
  }
  return missing;
}

}  // namespace kavrol
