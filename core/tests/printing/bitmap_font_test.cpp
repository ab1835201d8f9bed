/*
 * Checks the bitmap font used for raster printing: which characters have glyphs, that glyph rows
 * are well formed, how rows become bytes, which letters share a shape or must never share one, and
 * how bold widening behaves. A glyph definition has body rows plus optional above and below zones
 * for marks. renderGlyph turns a definition into one byte per row, and glyphBytes does the same by
 * character, falling back to the NOTDEF box.
 */
#include "kavrol/printing/bitmap_font.hpp"

#include <gtest/gtest.h>

#include "kavrol/printing/raster.hpp"
#include "kavrol/text/glossary.hpp"
#include "kavrol/text/utf8.hpp"
#include "printing/font_glyphs.hpp"

namespace kavrol {
namespace {

// The characters the font must draw.
const std::u32string COVERAGE =
    U"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    U"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё"
    U"ҚқҒғҲҳ"
    U"ÇçŞşĞğÖöÜüİı"
    U" :,-'()%ʻ\"×№·…→.!?;/#&+={}*@"
    U"—–−‘’“”•«»\u00A0ʼ";

// A row is exactly six cells, each either set (#) or empty (.).
bool validRow(GlyphRow row) { return row.size() == 6 && row.find_first_not_of("#.") == GlyphRow::npos; }

TEST(BitmapFont, CoversExactlyTheCharactersInUse) {
  for (char32_t c : COVERAGE) {
    const auto def = glyphFor(c);
    // The failure message prints the character as UTF-8 so it can be read in the log.
    ASSERT_TRUE(def) << utf8::encode(std::u32string(1, c));
    // Mark zones may hold empty rows, but every body row must be a full six-cell row.
    for (GlyphRow row : def->above) EXPECT_TRUE(row.empty() || validRow(row));
    for (GlyphRow row : def->body) EXPECT_TRUE(validRow(row)) << utf8::encode(std::u32string(1, c));
    for (GlyphRow row : def->below) EXPECT_TRUE(row.empty() || validRow(row));
  }
  // Characters outside the coverage must have no glyph, so the box is drawn for them instead.
  for (char32_t c : {U'Ў', U'ў', U'é', U'\U0001F355', U'\uFFFD'}) EXPECT_FALSE(glyphFor(c));
}

TEST(BitmapFont, EveryGlossaryTextCanBeDrawn) {
  for (const Term& term : glossary()) {
    for (Locale l : LOCALES) {
      const TermText& text = term.text(l);
      for (auto form : {text.one, text.few, text.many, text.other}) {
        // missingGlyphs returns the characters that lack a glyph, so an empty result means every
        // plural form of every term can be drawn.
        EXPECT_EQ(missingGlyphs(utf8::decode(form)), U"") << term.key << " " << localeCode(l);
      }
    }
  }
  // Every language's own data too: weekdays, months, units, currency.
  for (Locale l : LOCALES) {
    const LocaleMeta& m = localeMeta(l);
    // Joins the locale's name, currency and number words with its day and month names, so one
    // check covers them all.
    std::string all = std::string(m.name) + std::string(m.currency) + std::string(m.million) + std::string(m.billion);
    for (auto s : m.weekdays) all += s;
    for (auto s : m.weekdaysShort) all += s;
    for (auto s : m.months) all += s;
    EXPECT_EQ(missingGlyphs(utf8::decode(all)), U"") << localeCode(l);
  }
}

TEST(BitmapFont, RowBytesAndTheBoxForMissingCharacters) {
  const GlyphBytes a = renderGlyph(*glyphFor(U'A'));
  // Rows 0–1 and 10–11 belong to the mark zones, which are empty for A; its body fills rows 2 to
  // 9.
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[10], 0);
  EXPECT_EQ(a[11], 0);
  for (int r = 2; r < 10; ++r) EXPECT_NE(a[static_cast<std::size_t>(r)], 0) << r;
  for (char32_t c : COVERAGE) {
    // Bits 0x80 and 0x01 are the outer columns of each row byte, and no covered glyph may set
    // them.
    for (std::uint8_t b : glyphBytes(c)) EXPECT_EQ(b & 0x81, 0) << "the outer columns stay empty";
  }
  const GlyphBytes box = renderGlyph(NOTDEF);
  EXPECT_EQ(glyphBytes(U'ў'), box);
  EXPECT_EQ(glyphBytes(U'\U0001F355'), box);
  EXPECT_EQ(box[2], 0x7E);
  EXPECT_EQ(box[4], 0x52);  // "#.#..#"
}

TEST(BitmapFont, SharedShapesAndStamps) {
  const std::pair<char32_t, char32_t> same[] = {{U'А', U'A'}, {U'у', U'y'},      {U'п', U'n'},
                                                {U'З', U'3'}, {U'—', U'-'},      {U'«', U'('},
                                                {U'ʼ', U'ʻ'}, {U'\u00A0', U' '}, {U'•', U'·'}};
  // These pairs must render byte for byte the same.
  for (auto [c, base] : same) EXPECT_EQ(glyphBytes(c), glyphBytes(base)) << static_cast<int>(c);
  // Letters a reader must tell apart: "Подача" never reads "Лодача", "снова"
  // never "cнoba".
  const std::pair<char32_t, char32_t> apart[] = {{U'П', U'Л'}, {U'л', U'п'}, {U'л', U'n'}, {U'в', U'b'}, {U'м', U'm'}};
  for (auto [a, b] : apart) EXPECT_NE(glyphBytes(a), glyphBytes(b)) << static_cast<int>(a);
  // A composed letter is its base with the stamp in an otherwise empty zone.
  for (const font::Composed& comp : font::composed()) {
    // The base must leave the stamp's zone blank, or the stamp would overlap the base's own marks.
    const GlyphDef base = *glyphFor(comp.base);
    const auto& zone = comp.stamp.zone == font::Zone::Above ? base.above : base.below;
    for (GlyphRow row : zone) EXPECT_TRUE(row.empty() || row == "......") << static_cast<int>(comp.c);
    const GlyphBytes bytes = glyphBytes(comp.c), baseBytes = glyphBytes(comp.base);
    // The body rows must match the base exactly; only the stamp's zone may differ.
    for (int r = 2; r < 10; ++r) EXPECT_EQ(bytes[static_cast<std::size_t>(r)], baseBytes[static_cast<std::size_t>(r)]);
  }
  EXPECT_EQ(glyphBytes(U'Қ')[10], 0x08);  // "...#.."
  EXPECT_EQ(glyphBytes(U'Қ')[11], 0x04);  // "....#."
  EXPECT_EQ(glyphBytes(U'Г'), [] {
    GlyphBytes g = glyphBytes(U'Ғ');
    g[0] = g[1] = 0;  // Г is Ғ without its stroke
    return g;
  }());
}

TEST(BitmapFont, BoldThickensBarsButKeepsStemsApart) {
  DotRows e = textDotRows(U"e");
  fatten(e);
  // The bar of "e" (one row) is now two rows thick.
  const GlyphBytes plain = glyphBytes(U'e');
  // The first row of plain e equal to 0x7C is taken as its bar; ASSERT_LT fails when there is no
  // such row, because find then returns the end.
  const auto bar = std::find(plain.begin(), plain.end(), std::uint8_t{0x7C}) - plain.begin();
  ASSERT_LT(bar, GLYPH_H);
  EXPECT_EQ(e[static_cast<std::size_t>(bar)][0], 0x7C);
  // Bold copies the bar one row up, so every bit of the bar is set in the row above as well.
  EXPECT_EQ(e[static_cast<std::size_t>(bar - 1)][0] & 0x7C, 0x7C);
  DotRows m = textDotRows(U"m");
  fatten(m);
  // Rows 5 to 9 must keep the bits under 0x28 clear; these are the gaps between the stems of m.
  for (int r = 5; r < 10; ++r) EXPECT_EQ(m[static_cast<std::size_t>(r)][0] & 0x28, 0) << "gaps of m at row " << r;
}

}  // namespace
}  // namespace kavrol
