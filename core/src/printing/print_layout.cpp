/*
 * Lays a print spec out as rows of fixed-width text, measured in Unicode code points. renderRows
 * drives one Layout through blank top rows, title, header, body lines and footer, in that order.
 * Each section wraps its text with wrapText to the column count for its print size and appends
 * PrintRow values that keep style, size, centring and QR data. With the plain flag, every row's
 * characters are passed through PLAIN replacements. renderPlain turns the same rows into UTF-8
 * strings and does the centring itself.
 */
#include "kavrol/printing/print_layout.hpp"

#include <algorithm>
#include <utility>

#include "kavrol/text/utf8.hpp"

namespace kavrol {

namespace {

// Replacements for the printer font (`PLAIN`).
struct Plain {
  char32_t from;
  std::u32string_view to;
};
// Characters not listed pass through unchanged. A replacement may be longer than one character, as
// with the ellipsis becoming three dots.
constexpr Plain PLAIN[] = {
    {U'\u02BB', U"'"},  {U'\u02BC', U"'"},  {U'\u2018', U"'"}, {U'\u2019', U"'"},   {U'\u201C', U"\""},
    {U'\u201D', U"\""}, {U'\u2014', U"-"},  {U'\u2013', U"-"}, {U'\u2116', U"N"},   {U'\u00D7', U"x"},
    {U'\u2212', U"-"},  {U'\u00B7', U"-"},  {U'\u2022', U"-"}, {U'\u2026', U"..."}, {U'\u00AB', U"\""},
    {U'\u00BB', U"\""}, {U'\u2192', U"->"}, {U'\u00A0', U" "},
};

std::u32string spaces(std::size_t n) { return std::u32string(n, U' '); }

// Repeats the pattern and cuts it to exactly width code points; "-=" at width 5 gives "-=-=-". An
// empty pattern, or a width of zero or less, gives an empty string.
std::u32string repeatTo(std::u32string_view pattern, int width) {
  std::u32string out;
  if (pattern.empty() || width <= 0) return out;
  while (out.size() < static_cast<std::size_t>(width)) out.append(pattern);
  out.resize(static_cast<std::size_t>(width));
  return out;
}

class Layout {
 public:
  Layout(int columns, bool plain) : columns_(columns), plain_(plain) {}

  void emit(std::u32string text, std::optional<RowStyle> style = std::nullopt,
            std::optional<PrintSize> size = std::nullopt, bool center = false, std::optional<RowQr> qr = std::nullopt) {
    // Substitution runs after wrapping, so row widths were measured on the original characters.
    if (plain_) text = toPrinterText(text);
    rows_.push_back({std::move(text), style, size, center, std::move(qr)});
  }

  void title(const PrintSpec& spec) {
    if (!spec.big) return;
    const auto big = utf8::decode(*spec.big);
    if (spec.bigLook) {
      const BigLook& look = *spec.bigLook;
      const auto style = look.bold ? std::optional(RowStyle::Bold) : std::nullopt;
      // With a look, the width follows the look's size, and centring is left to the row's center
      // flag.
      for (auto& piece : wrapText(big, columnsAt(columns_, look.size))) emit(piece, style, look.size, look.center);
    } else {
      // Without a look, the title is wrapped to half the columns and padded by hand. With 48
      // columns, half is 24, and "TABLE 5" gets 8 leading spaces.
      const int half = columns_ / 2;
      for (auto& piece : wrapText(big, half)) emit(centered(piece, half), RowStyle::Big);
    }
  }

  void header(const PrintSpec& spec) {
    if (!spec.header) return;
    for (const HeaderPair& pair : *spec.header) {
      // Label and value are joined before wrapping, so a long value continues on the following
      // rows at the left margin.
      for (auto& piece : wrapText(utf8::decode(pair.label + ": " + pair.value), columns_)) emit(piece);
    }
  }

  void body(const PrintSpec& spec) {
    for (const PrintSpecLine& line : spec.lines) bodyLine(line);
  }

  void footer(const PrintSpec& spec) {
    // An empty footer list prints nothing, not even the dashed rule.
    if (!spec.footer || spec.footer->empty()) return;
    emit(std::u32string(static_cast<std::size_t>(columns_), U'-'));
    // An absent footerLook acts as an empty PrintLook: no size, not bold, not centred.
    const PrintLook look = spec.footerLook.value_or(PrintLook{});
    const auto style = look.bold.value_or(false) ? std::optional(RowStyle::Bold) : std::nullopt;
    const int width = columnsAt(columns_, look.size);
    for (const std::string& text : *spec.footer) {
      for (auto& piece : wrapText(utf8::decode(text), width)) emit(piece, style, look.size, look.center);
    }
  }

  // Moves the rows out; call it once, after every section has been emitted.
  std::vector<PrintRow> take() { return std::move(rows_); }

 private:
  void bodyLine(const PrintSpecLine& line) {
    const auto text = utf8::decode(line.text);
    const bool separator = line.separator.value_or(false);
    // A separator with no text always spans the full column count, whatever the line's size.
    const int width = separator && text.empty() ? columns_ : columnsAt(columns_, line.size);
    const auto style = line.bold.value_or(false) ? std::optional(RowStyle::Bold) : std::nullopt;
    std::optional<RowQr> qr;
    // The QR data is the line's original UTF-8 text, not the wrapped or substituted rows.
    if (line.qr) qr = RowQr{line.text, *line.qr, true};
    const auto emitStyled = [&](std::u32string row) {
      emit(std::move(row), style, line.size, line.center, qr);
      // Only the first row emitted for a line keeps first set.
      if (qr) qr->first = false;
    };

    // A fill line prints only the repeated pattern; its text, qty and right are not used.
    if (line.fill) {
      emitStyled(repeatTo(utf8::decode(*line.fill), width));
      return;
    }
    if (separator) {
      // The dashed rule is emitted without the line's bold, size or QR. Any text then follows on
      // its own rows.
      emit(std::u32string(static_cast<std::size_t>(std::max(width, 0)), U'-'));
      if (text.empty()) return;
    }
    const std::u32string indent = spaces(static_cast<std::size_t>(std::max(line.indent.value_or(0), 0)));
    const std::u32string qty = line.qty ? utf8::decode(*line.qty) + U" " : std::u32string();
    const std::u32string right = line.right ? utf8::decode(*line.right) : std::u32string();
    // first is the room left for text on the first row. With width 32, indent 2, qty "3 " and
    // right "12 000", it is 32 - 4 - 7 = 21.
    const int first =
        width - static_cast<int>(indent.size() + qty.size()) - (right.empty() ? 0 : static_cast<int>(right.size()) + 1);
    // At least 8 columns are kept for text. When indent, qty and right crowd the row, the text
    // wraps at 8 and the row can run past the width.
    const auto chunks = wrapText(text, std::max(8, first));
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      if (i > 0) {
        // Continuation rows are indented past the qty, so their text lines up under the first
        // row's text; right is printed only once.
        emitStyled(indent + spaces(qty.size()) + chunks[i]);
        continue;
      }
      std::u32string row = indent + qty + chunks[i];
      if (!right.empty()) {
        // The gap is at least one space, so a long row pushes right past the width instead of
        // joining it.
        const int gap = std::max(1, width - static_cast<int>(row.size() + right.size()));
        row += spaces(static_cast<std::size_t>(gap)) + right;
      }
      emitStyled(std::move(row));
    }
  }

  int columns_;
  bool plain_;
  std::vector<PrintRow> rows_;
};

}  // namespace

// Counts as whitespace: tab through carriage return, space, no-break space, the Unicode space
// separators, the line and paragraph separators and the byte order mark.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Paper 80 mm or wider gives 48 columns; anything narrower gives 32.
int columnsFor(int widthMm) { return widthMm >= 80 ? 48 : 32; }

int columnsAt(int columns, std::optional<PrintSize> size) {
  // Wide and Large halve the columns, so 48 becomes 24 and 32 becomes 16. Tall and no size keep
  // the full count.
  return size == PrintSize::Wide || size == PrintSize::Large ? columns / 2 : columns;
}

// Greedy word wrap. Whitespace runs collapse to one space, and words longer than width are cut
// into width-sized pieces, with the remainder starting the next line. Widths below 1 act as 1.
// "abc defgh ij" at width 5 gives "abc", "defgh", "ij". Empty or all-whitespace text gives one
// empty row, so every call yields at least one row.
std::vector<std::u32string> wrapText(std::u32string_view text, int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::u32string> out;
  std::u32string line;
  std::size_t i = 0;
  while (i < text.size()) {
    if (isWhiteSpace(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !isWhiteSpace(text[end])) ++end;
    std::u32string_view rest = text.substr(i, end - i);
    i = end;
    while (rest.size() > w) {
      if (!line.empty()) out.push_back(std::exchange(line, {}));
      out.emplace_back(rest.substr(0, w));
      rest.remove_prefix(w);
    }
    if (line.empty()) {
      line = rest;
    } else if (line.size() + 1 + rest.size() <= w) {
      line.append(U" ").append(rest);
    } else {
      out.push_back(std::exchange(line, std::u32string(rest)));
    }
  }
  if (!line.empty() || out.empty()) out.push_back(std::move(line));
  return out;
}

std::u32string toPrinterText(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    const auto found = std::find_if(std::begin(PLAIN), std::end(PLAIN), [c](const Plain& p) { return p.from == c; });
    if (found == std::end(PLAIN)) {
      out.push_back(c);
    } else {
      out.append(found->to);
    }
  }
  return out;
}

std::u32string centered(std::u32string_view text, int width) {
  // Pads only on the left, rounding down: "abc" in width 8 gets 2 spaces. Text at least as wide as
  // width gets none.
  const int pad = std::max(0, (width - static_cast<int>(text.size())) / 2);
  return spaces(static_cast<std::size_t>(pad)).append(text);
}

std::vector<PrintRow> renderRows(const PrintSpec& spec, int columns, bool plain) {
  Layout layout(columns, plain);
  // blankTop rows carry empty text; blankBottom is not applied here.
  for (int i = 0; i < spec.blankTop.value_or(0); ++i) layout.emit({});
  layout.title(spec);
  layout.header(spec);
  layout.body(spec);
  layout.footer(spec);
  return layout.take();
}

std::vector<std::string> renderPlain(const PrintSpec& spec, int columns, bool plain) {
  std::vector<std::string> out;
  for (const PrintRow& row : renderRows(spec, columns, plain)) {
    // Big rows from the title were already padded by hand, so only other centred rows are padded
    // here, each to the width of its own size.
    const bool centre = row.center && row.style != RowStyle::Big;
    out.push_back(utf8::encode(centre ? centered(row.text, columnsAt(columns, row.size)) : row.text));
  }
  return out;
}

}  // namespace kavrol
