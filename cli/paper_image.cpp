/*
 * Interprets a byte stream of ESC/POS commands and draws the paper a receipt printer would produce
 * as a one-bit Bitmap. Printer walks the bytes once: step reads one command, plain characters
 * gather in a line buffer with the style in force when they arrived, and a line end, feed, cut, QR
 * print or raster image first flushes that buffer into rows of dots. Every row goes through
 * addRow, which caps the paper length, and run finally stacks the rows into the image. Any unknown
 * or truncated command throws std::runtime_error naming its byte offset.
 */
#include "paper_image.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "kavrol/printing/bitmap_font.hpp"
#include "kavrol/printing/escpos.hpp"
#include "kavrol/printing/print_layout.hpp"
#include "kavrol/printing/qr_code.hpp"
#include "kavrol/printing/raster.hpp"

namespace kavrol::paper {

namespace {

constexpr std::uint8_t ESC = 0x1B, GS = 0x1D;
constexpr int QUIET_MODULES = 2;  // the margin a printer leaves above and below its own QR codes

// Bytes 0x80 to 0xAF map to consecutive letters starting at U'А' and 0xE0 to 0xEF to those
// starting at U'р'; the four listed bytes map one by one, and every other byte becomes U+FFFD.
char32_t fromCp866(std::uint8_t b) {
  if (b >= 0x80 && b <= 0xAF) return U'А' + (b - 0x80);
  if (b >= 0xE0 && b <= 0xEF) return U'р' + (b - 0xE0);
  switch (b) {
    case 0xF0: return U'Ё';
    case 0xF1: return U'ё';
    case 0xF6: return U'Ў';
    case 0xF7: return U'ў';
    default: return 0xFFFD;  // drawn as the box
  }
}

// One received character with the emphasis and the width and height factors that were in force
// when it arrived.
struct Cell {
  char32_t c;
  bool bold;
  int sx, sy;
};

class Printer {
 public:
  // rowBytes_ rounds the width up to whole bytes, for example 385 dots give 49 bytes a row.
  Printer(const std::vector<std::uint8_t>& bytes, int widthDots)
      : in_(bytes), width_(widthDots), rowBytes_(static_cast<std::size_t>((widthDots + 7) / 8)) {}

  Bitmap run() {
    while (at_ < in_.size()) step();
    // Characters left without a closing line end are still printed, but no extra feed follows
    // them.
    flush(false);
    Bitmap out{width_, static_cast<int>(rows_.size()), {}};
    for (const Bytes& row : rows_) out.bits.insert(out.bits.end(), row.begin(), row.end());
    return out;
  }

 private:
  // Two bytes, low first.
  std::size_t word() {
    // The low byte is read in its own statement, because the order in which the operands of | are
    // evaluated is unspecified.
    const std::size_t low = next();
    return low | std::size_t{next()} << 8;
  }

  std::uint8_t next() {
    // Every read goes through here, so a command that ends before its operands do throws rather
    // than reading past the input.
    if (at_ >= in_.size()) throw std::runtime_error("command cut short at byte " + std::to_string(in_.size()));
    return in_[at_++];
  }

  [[noreturn]] void unknown(std::size_t offset) const {
    throw std::runtime_error("unknown command at byte " + std::to_string(offset));
  }

  void reset() {
    bold_ = false;
    align_ = 0;
    sx_ = sy_ = 1;
    cp866_ = false;
  }

  void step() {
    const std::size_t offset = at_;
    // Kept so that addRow can name the command that made the paper too long, even when the row is
    // added deep inside that command.
    command_ = offset;
    const std::uint8_t b = next();
    // A line feed prints the waiting characters and then moves on by one line.
    if (b == 0x0A) return flush(true);
    if (b == ESC) return escape(offset);
    if (b == GS) return groupSeparator(offset);
    if (b < 0x20) return;  // other control characters print nothing
    line_.push_back({b < 0x80 ? char32_t(b) : (cp866_ ? fromCp866(b) : char32_t(0xFFFD)), bold_, sx_, sy_});
  }

  void escape(std::size_t offset) {
    switch (next()) {
      case '@': return reset();
      // Only the value 17 turns the mapping from bytes above 0x7F to letters on; any other value
      // turns it off.
      case 't': cp866_ = next() == 17; return;
      case 'E': bold_ = (next() & 1) != 0; return;
      // Both digit characters and plain numbers select the same alignment: '1' (49) gives 49 % 48
      // = 1, centred, and 2 gives 2, right; anything that ends up 0 means left.
      case 'a': align_ = next() % 48 % 3; return;
      case 'd': {
        const int n = next();
        // Waiting text is printed first, then n lines of blank paper follow.
        flush(false);
        feed(n * GLYPH_H);
        return;
      }
      default: unknown(offset);
    }
  }

  void groupSeparator(std::size_t offset) {
    switch (next()) {
      case '!': {
        const std::uint8_t n = next();
        // Bits 4 to 6 give the width factor and bits 0 to 2 the height factor, each plus one; for
        // example 0x11 gives double width and double height.
        sx_ = (n >> 4 & 7) + 1;
        sy_ = (n & 7) + 1;
        return;
      }
      case 'V': {
        const std::uint8_t m = next();
        // With 65 or 66 the command carries one more byte, which is read and ignored.
        if (m == 65 || m == 66) next();
        flush(false);
        cut();
        return;
      }
      case '(': return qrFunction(offset);
      case 'v': return rasterImage(offset);
      default: unknown(offset);
    }
  }

  void qrFunction(std::size_t offset) {
    if (next() != 'k') unknown(offset);
    // The two-byte length counts everything after itself; it has to cover at least the cn and fn
    // bytes and stay inside the input.
    const std::size_t length = word();
    if (length < 2 || at_ + length > in_.size())
      throw std::runtime_error("QR command cut short at byte " + std::to_string(offset));
    const std::size_t end = at_ + length;
    const std::uint8_t cn = next(), fn = next();
    if (cn != 49) unknown(offset);
    // fn 67 sets the dots per module, never below 1.
    if (fn == 67 && at_ < end) qrPx_ = std::max(1, int(next()));
    // fn 80 stores the code's data, skipping the first byte after fn; it is drawn later, when fn
    // 81 arrives.
    if (fn == 80 && at_ < end)
      qrData_.assign(in_.begin() + static_cast<std::ptrdiff_t>(at_ + 1),
                     in_.begin() + static_cast<std::ptrdiff_t>(end));
    if (fn == 81) {
      flush(false);
      const QrMatrix qr = qrModules(qrData_);
      const int side = qr.size * qrPx_;
      // Placement follows the justification; for example a 21 module code at 3 dots a module is 63
      // dots wide, and centred on 384 dots it starts at (384 - 63) / 2 = 160.
      const int left = align_ == 1 ? (width_ - side) / 2 : align_ == 2 ? width_ - side : 0;
      feed(QUIET_MODULES * qrPx_);
      for (int y = 0; y < side; ++y) {
        Bytes row(rowBytes_);
        for (int x = 0; x < side; ++x) {
          // Each module becomes a qrPx_ by qrPx_ square of dots.
          if (qr.at(y / qrPx_, x / qrPx_)) dot(row, left + x);
        }
        addRow(std::move(row));
      }
      feed(QUIET_MODULES * qrPx_);
    }
    // Jumping to the end skips whatever the function carried, so any other fn value is passed over
    // without drawing.
    at_ = end;
  }

  void rasterImage(std::size_t offset) {
    if (next() != '0') unknown(offset);
    // Bit 0 doubles the width and bit 1 the height; x counts bytes in a row and y counts rows.
    const int m = next() & 3;
    const std::size_t x = word();
    const std::size_t y = word();
    if (at_ + x * y > in_.size()) throw std::runtime_error("GS v 0 image cut short at byte " + std::to_string(offset));
    flush(false);
    const int sx = (m & 1) ? 2 : 1, sy = (m & 2) ? 2 : 1;
    for (std::size_t r = 0; r < y; ++r) {
      const DotRows scaled = scaleDots({Bytes(in_.begin() + static_cast<std::ptrdiff_t>(at_ + r * x),
                                              in_.begin() + static_cast<std::ptrdiff_t>(at_ + (r + 1) * x))},
                                       sx, sy);
      for (const Bytes& source : scaled) {
        Bytes row(rowBytes_);
        // A row wider than the paper loses its right part; a narrower one is padded with white.
        std::copy_n(source.begin(), std::min(source.size(), rowBytes_), row.begin());
        addRow(std::move(row));
      }
    }
    at_ += x * y;
  }

  // Prints the characters received since the last line end; a line wider
  // than the paper goes on in the next line, as printers do.
  void flush(bool lineEnd) {
    if (line_.empty()) {
      if (lineEnd) feed(GLYPH_H * sy_);
      return;
    }
    std::size_t start = 0;
    while (start < line_.size()) {
      std::size_t end = start;
      int used = 0;
      // A piece always takes at least one cell, so a cell wider than the paper still moves on
      // instead of looping forever.
      while (end < line_.size() && (end == start || used + GLYPH_W * line_[end].sx <= width_))
        used += GLYPH_W * line_[end++].sx;
      printCells(start, end, used);
      start = end;
    }
    line_.clear();
  }

  void printCells(std::size_t start, std::size_t end, int used) {
    int height = 0;
    // The tallest cell sets the height of the whole printed piece.
    for (std::size_t i = start; i < end; ++i) height = std::max(height, GLYPH_H * line_[i].sy);
    // A piece wider than the paper starts at the left edge rather than at a negative position.
    const int left = align_ == 1 ? std::max(0, (width_ - used) / 2) : align_ == 2 ? std::max(0, width_ - used) : 0;
    std::vector<Bytes> block(static_cast<std::size_t>(height), Bytes(rowBytes_));
    int x = left;
    for (std::size_t i = start; i < end; ++i) {
      const Cell& cell = line_[i];
      DotRows glyph = textDotRows(std::u32string(1, cell.c));
      if (cell.bold) fatten(glyph);
      // Printers widen a character up to eight times: each dot of its one
      // byte wide row is drawn sx dots wide.
      glyph = scaleDots(glyph, 1, cell.sy);
      // Cells shorter than the tallest one are pushed down to share its bottom row.
      const int top = height - static_cast<int>(glyph.size());  // characters stand on one base line
      for (std::size_t r = 0; r < glyph.size(); ++r) {
        for (int d = 0; d < GLYPH_W * cell.sx; ++d) {
          // Each dot of the glyph's first byte is repeated cell.sx times across, since only the
          // height was scaled by scaleDots.
          if (glyph[r][0] >> (7 - d / cell.sx) & 1) dot(block[static_cast<std::size_t>(top) + r], x + d);
        }
      }
      x += GLYPH_W * cell.sx;
    }
    for (Bytes& row : block) addRow(std::move(row));
  }

  void dot(Bytes& row, int x) const {
    // Dots outside the paper are dropped; within a byte the leftmost dot is the most significant
    // bit.
    if (x >= 0 && x < width_) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }

  void addRow(Bytes row) {
    if (rows_.size() >= MAX_PAPER_DOTS) {
      // MAX_PAPER_DOTS / 8000 turns the dot limit into metres at 8 dots a millimetre, giving 10.
      throw std::runtime_error("the paper would be longer than " + std::to_string(MAX_PAPER_DOTS / 8000) +
                               " m at byte " + std::to_string(command_));
    }
    rows_.push_back(std::move(row));
  }

  void feed(int dots) {
    for (int i = 0; i < dots; ++i) addRow(Bytes(rowBytes_));
  }

  // A dotted line where the cutter cuts.
  void cut() {
    Bytes row(rowBytes_, 0);
    // Every fourth dot is set across the paper.
    for (int x = 0; x < width_; x += 4) dot(row, x);
    addRow(std::move(row));
  }

  // Only a reference: the Printer has to be done before the bytes it reads go away, as in
  // paperImage, where it lives for one expression.
  const std::vector<std::uint8_t>& in_;
  std::size_t at_ = 0;
  std::size_t command_ = 0;  // where the command being drawn starts
  int width_;
  std::size_t rowBytes_;
  std::vector<Bytes> rows_;
  std::vector<Cell> line_;
  bool bold_ = false, cp866_ = false;
  int align_ = 0, sx_ = 1, sy_ = 1;
  // Dots per QR module until a command sets another value; it and the stored QR data last across
  // commands.
  int qrPx_ = 3;
  std::string qrData_;
};

}  // namespace

int paperDots(int widthMm) { return columnsFor(widthMm) * 8; }

Bitmap paperImage(const std::vector<std::uint8_t>& bytes, int widthDots) { return Printer(bytes, widthDots).run(); }

}  // namespace kavrol::paper
