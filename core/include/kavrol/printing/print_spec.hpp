// The printer-independent paper document (`PrintSpec`) and the laid-out rows
// of paper (`PrintRow`). Every paper document is described this way first and
// only then turned into printer bytes; the hub sends the same record as the
// `render_spec` of a print job.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kavrol {

enum class PrintTemplate { KitchenTicket, Receipt, Prebill, Report };

// An enlargement the printer supports; absence means normal size.
enum class PrintSize { Wide, Tall, Large };

enum class QrSize { S, M };

// Marks a dish-name line or the payable-total line while a template is being
// applied; never present in a finished document.
enum class LineRole { Item, Total };

inline constexpr int DEFAULT_BLANK_BOTTOM = 3;

// A section look: a property that is not given keeps the previous look.
struct PrintLook {
  std::optional<PrintSize> size{};
  std::optional<bool> bold{};
  bool center = false;  // align "center"
};

struct BigLook {
  bool bold = true;
  std::optional<PrintSize> size{};
  bool center = false;
};

struct PrintSpecLine {
  std::string text{};  // for a QR line: the data to encode
  std::optional<std::string> qty{};
  std::optional<std::string> right{};
  std::optional<bool> bold{};
  std::optional<int> indent{};
  std::optional<bool> separator{};
  std::optional<PrintSize> size{};
  bool center = false;
  std::optional<LineRole> role{};
  std::optional<std::string> fill{};  // never empty
  std::optional<QrSize> qr{};
};

struct HeaderPair {
  std::string label{};
  std::string value{};
};

struct PrintSpec {
  PrintTemplate kind = PrintTemplate::Receipt;  // `template` in JSON
  std::optional<std::string> big{};
  std::optional<std::vector<HeaderPair>> header{};
  std::vector<PrintSpecLine> lines{};
  std::optional<std::vector<std::string>> footer{};
  std::optional<bool> cut{};  // absent means true
  std::optional<BigLook> bigLook{};
  std::optional<PrintLook> footerLook{};
  std::optional<int> blankTop{};
  std::optional<int> blankBottom{};  // absent means DEFAULT_BLANK_BOTTOM
};

enum class RowStyle { Big, Bold };

struct RowQr {
  std::string data{};  // the line's raw text, never character-substituted
  QrSize size = QrSize::M;
  bool first = false;
};

// One row of laid-out paper.
struct PrintRow {
  std::u32string text{};
  std::optional<RowStyle> style{};
  std::optional<PrintSize> size{};
  bool center = false;
  std::optional<RowQr> qr{};
};

// The printer as the layout's callers see it.
struct PrintProfile {
  int widthMm = 80;
  std::optional<std::string> codepage{};    // "cp866" selects Cyrillic; none: chosen by the text
  bool qr = false;                          // draws QR codes natively (GS ( k)
  std::optional<std::string> renderMode{};  // "raster" or "escpos_text"
};

}  // namespace kavrol
