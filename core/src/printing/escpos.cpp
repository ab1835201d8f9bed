/*
 * Turns a print document into ESC/POS bytes for a receipt printer. renderEscPos lays the document
 * out in rows for the paper width and chooses a code page. It then walks the rows, tracking the
 * printer's current Look, and emits style commands only when a row wants a different one. Each row
 * follows as encoded text or a QR command. The end resets styling, feeds blank lines and cuts.
 * encodeText maps each character to one byte, swapping some Uzbek letters for plain Cyrillic ones
 * and writing '?' for anything unmappable.
 */
#include "kavrol/printing/escpos.hpp"

#include <algorithm>

#include "kavrol/printing/print_layout.hpp"
#include "kavrol/printing/qr_code.hpp"

namespace kavrol {

namespace {

// Uzbek Cyrillic letters that CP866 lacks (`CYR_FALLBACK`).
constexpr std::pair<char32_t, char32_t> CYR_FALLBACK[] = {
    {U'Қ', U'К'}, {U'қ', U'к'}, {U'Ғ', U'Г'}, {U'ғ', U'г'}, {U'Ҳ', U'Х'}, {U'ҳ', U'х'},
};

// Written for any character the chosen code page cannot hold.
constexpr std::uint8_t UNKNOWN = '?';

// Returns c unchanged when it is not one of the six listed letters.
char32_t cyrFallback(char32_t c) {
  for (const auto& [from, to] : CYR_FALLBACK) {
    if (from == c) return to;
  }
  return c;
}

// The Cyrillic block U+0400–U+04FF; any such character in the rows makes CP866 the default.
bool cyrillic(char32_t c) { return c >= 0x400 && c <= 0x4FF; }

// The printer's state of emphasis, size and justification.
struct Look {
  std::optional<PrintSize> size;
  bool bold = false;
  bool center = false;

  bool styled() const { return size.has_value() || center; }
  friend bool operator==(const Look&, const Look&) = default;
};

// An explicit row size wins, and Big style without one means Large. Any style at all turns bold
// on, and Big also centres.
Look wantedLook(const PrintRow& row) {
  const bool big = row.style == RowStyle::Big;
  return {row.size ? row.size : (big ? std::optional(PrintSize::Large) : std::nullopt), row.style.has_value(),
          row.center || big};
}

// Switching on: align, size, bold. Switching off: size, bold, align. The order
// is the hub's, and both sides must give the same bytes.
void switchLook(Bytes& out, const Look& current, const Look& wanted) {
  // A styled target resends all three settings in full. Leaving styling resets all three, then
  // re-enables bold if wanted. Between two unstyled looks, only bold is sent.
  if (wanted.styled()) {
    append(out, cmd::align(wanted.center));
    append(out, cmd::size(sizeByte(wanted.size)));
    append(out, cmd::bold(wanted.bold));
  } else if (current.styled()) {
    append(out, cmd::size(0));
    append(out, cmd::bold(false));
    append(out, cmd::align(false));
    if (wanted.bold) append(out, cmd::bold(true));
  } else {
    append(out, cmd::bold(wanted.bold));
  }
}

}  // namespace

// High nibble doubles width and low nibble doubles height, so Large sets both, Wide the high one,
// Tall the low one.
std::uint8_t sizeByte(std::optional<PrintSize> size) {
  if (!size) return 0x00;
  switch (*size) {
    case PrintSize::Large: return 0x11;
    case PrintSize::Wide: return 0x10;
    case PrintSize::Tall: break;
  }
  return 0x01;
}

std::optional<std::uint8_t> cp866Byte(char32_t c) {
  // These contiguous ranges map А–Я to 0x80–0x9F, а–п to 0xA0–0xAF and р–я to 0xE0–0xEF; U+0416 Ж
  // gives 0x80 + 6 = 0x86.
  if (c >= 0x410 && c <= 0x42F) return static_cast<std::uint8_t>(0x80 + (c - 0x410));
  if (c >= 0x430 && c <= 0x43F) return static_cast<std::uint8_t>(0xA0 + (c - 0x430));
  if (c >= 0x440 && c <= 0x44F) return static_cast<std::uint8_t>(0xE0 + (c - 0x440));
  switch (c) {
    case 0x401: return 0xF0;  // Ё
    case 0x451: return 0xF1;  // ё
    case 0x40E: return 0xF6;  // Ў
    case 0x45E: return 0xF7;  // ў
    default: return std::nullopt;
  }
}

Bytes encodeText(std::u32string_view text, std::optional<std::string_view> codepage) {
  // An absent code page compares unequal, so only an explicit "cp866" enables the Cyrillic table.
  const bool cp866 = codepage == "cp866";
  Bytes out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // The substitution runs before the byte lookup, so Қ becomes К and then 0x8A under CP866, but
    // '?' under any other page.
    c = cyrFallback(c);
    // Printable ASCII and newline pass through as they are; other control characters become '?'.
    if ((c >= 0x20 && c <= 0x7E) || c == 0x0A) {
      out.push_back(static_cast<std::uint8_t>(c));
    } else {
      out.push_back(cp866 ? cp866Byte(c).value_or(UNKNOWN) : UNKNOWN);
    }
  }
  return out;
}

Bytes qrCommand(std::string_view data, QrSize size) {
  qrVersion(data);  // the printer would draw nothing for data no symbol holds
  Bytes out;
  append(out, std::array<std::uint8_t, 9>{0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00});  // model 2
  append(out, std::array<std::uint8_t, 8>{0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43,
                                          std::uint8_t(size == QrSize::M ? 6 : 4)});         // module size
  append(out, std::array<std::uint8_t, 8>{0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x30});  // level L
  // The length field counts the data plus its three header bytes 0x31 0x50 0x30 and is sent low
  // byte first; 300 data bytes give k = 303, sent as 0x2F 0x01.
  const std::size_t k = data.size() + 3;
  append(out, std::array<std::uint8_t, 8>{0x1D, 0x28, 0x6B, std::uint8_t(k & 0xFF), std::uint8_t(k >> 8 & 0xFF), 0x31,
                                          0x50, 0x30});  // store the data
  out.insert(out.end(), data.begin(), data.end());
  append(out, std::array<std::uint8_t, 8>{0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});  // print
  return out;
}

Bytes renderEscPos(const PrintSpec& spec, const PrintProfile& profile) {
  const auto rows = renderRows(spec, columnsFor(profile.widthMm));
  const bool anyCyrillic = std::any_of(rows.begin(), rows.end(), [](const PrintRow& row) {
    return std::any_of(row.text.begin(), row.text.end(), cyrillic);
  });
  // A code page in the profile decides even when it is not cp866, in which case PC437 is used;
  // only when it is absent does the text's Cyrillic decide.
  const bool cp866 = profile.codepage ? *profile.codepage == "cp866" : anyCyrillic;
  const auto page = cp866 ? std::optional<std::string_view>("cp866") : std::nullopt;

  Bytes out;
  append(out, cmd::INIT);
  append(out, cmd::codepage(cp866 ? cmd::CODEPAGE_CP866 : cmd::CODEPAGE_PC437));
  Look current;
  for (const PrintRow& row : rows) {
    const Look wanted = wantedLook(row);
    if (wanted != current) switchLook(out, current, wanted);
    current = wanted;
    // With QR enabled, the command goes out on the row flagged first and the symbol's other rows
    // print nothing. Without QR in the profile, QR rows fall through and print as text.
    if (row.qr && profile.qr) {
      if (row.qr->first) {
        append(out, qrCommand(row.qr->data, row.qr->size));
        out.push_back(cmd::LINE_END);
      }
      continue;
    }
    std::u32string_view text = row.text;
    // Centred rows lose their leading white space so the printer's own centring is not shifted.
    if (current.center) {
      while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
    }
    append(out, encodeText(text, page));
    out.push_back(cmd::LINE_END);
  }
  // Resets in the same order as switchLook's switch-off, so the next document starts unstyled.
  if (current.styled()) {
    append(out, cmd::size(0));
    append(out, cmd::bold(false));
    append(out, cmd::align(false));
  } else if (current.bold) {
    append(out, cmd::bold(false));
  }
  const int feed = spec.blankBottom.value_or(DEFAULT_BLANK_BOTTOM);
  // The feed count is sent as one byte, so it is capped at 255; zero or a negative value sends no
  // feed.
  if (feed > 0) append(out, cmd::feed(static_cast<std::uint8_t>(std::min(feed, 255))));
  // The cut is made unless the spec explicitly says false.
  if (spec.cut.value_or(true)) append(out, cmd::CUT);
  return out;
}

}  // namespace kavrol
