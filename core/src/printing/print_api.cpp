// Paper documents at the JSON boundary: layout, encoders, font and QR.
#include <algorithm>

#include "boundary/text_args.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/printing/bitmap_font.hpp"
#include "kavrol/printing/escpos.hpp"
#include "kavrol/printing/print_json.hpp"
#include "kavrol/printing/print_layout.hpp"
#include "kavrol/printing/print_render.hpp"
#include "kavrol/printing/qr_code.hpp"
#include "kavrol/printing/raster.hpp"
#include "kavrol/text/utf8.hpp"

namespace kavrol::api {

namespace {

// Column counts outside 1 to 255 are refused with an InputError naming the argument.
constexpr int MAX_COLUMNS = 255;

int columnsArg(const Json& args, std::size_t index) {
  const auto n = exactInteger(arg(args, index));
  if (!n || *n < 1 || *n > MAX_COLUMNS) {
    throw InputError(argName(index) + " must be a column count from 1 to " + std::to_string(MAX_COLUMNS));
  }
  return static_cast<int>(*n);
}

std::optional<PrintSize> sizeArg(const Json& args, std::size_t index) {
  // Missing or null means no size; any other value must be a size name.
  if (index >= args.size() || args[index].is_null()) return std::nullopt;
  const auto size = args[index].is_string() ? printSizeNamed(args[index].get<std::string>()) : std::nullopt;
  if (!size) throw InputError(argName(index) + " must be one of wide, tall, large");
  return size;
}

bool plainArg(const Json& args, std::size_t index) {
  // A missing or null argument counts as true.
  if (index >= args.size() || args[index].is_null()) return true;
  if (!args[index].is_boolean()) throw InputError(argName(index) + " must be true or false");
  return args[index].get<bool>();
}

// One character, given as a text of exactly one character.
char32_t charArg(const Json& args, std::size_t index) {
  const auto text = utf8::decode(stringArg(args, index));
  // Counted in code points after decoding, so one multi-byte character passes.
  if (text.size() != 1) throw InputError(argName(index) + " must be one character");
  return text[0];
}

QrSize qrSizeArg(const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  if (v == "s") return QrSize::S;
  if (v == "m") return QrSize::M;
  throw InputError(argName(index) + " must be \"s\" or \"m\"");
}

std::optional<std::string> codepageArg(const Json& args, std::size_t index) {
  if (index >= args.size() || args[index].is_null()) return std::nullopt;
  return stringArg(args, index);
}

Json glyphJson(const GlyphDef& def) {
  const auto rows = [](const auto& zone) {
    Json out = Json::array();
    // An empty row prints as six dots, the same shape as an input row.
    for (GlyphRow row : zone) out.push_back(row.empty() ? std::string(6, '.') : std::string(row));
    return out;
  };
  return {{"above", rows(def.above)}, {"body", rows(def.body)}, {"below", rows(def.below)}};
}

GlyphDef glyphArg(const Json& args, std::size_t index, std::vector<std::string>& storage) {
  const Json& v = arg(args, index);
  if (!v.is_object()) throw InputError(argName(index) + " must be a glyph definition");
  // The definition views the row texts kept in `storage`; reserving all 12
  // rows up front keeps those texts where they are while it fills.
  storage.clear();
  storage.reserve(12);
  const auto zone = [&](const char* key, std::size_t n) {
    std::vector<GlyphRow> rows(n);
    const auto it = v.find(key);
    // A missing zone keeps its empty rows, which glyphJson shows as dots.
    if (it == v.end()) return rows;
    if (!it->is_array() || it->size() != n) {
      throw InputError(argName(index) + "." + key + " must be " + std::to_string(n) + " rows");
    }
    for (std::size_t r = 0; r < n; ++r) {
      const Json& row = (*it)[r];
      const bool ok = row.is_string() && row.get<std::string>().size() == 6 &&
                      row.get<std::string>().find_first_not_of("#.") == std::string::npos;
      if (!ok) throw InputError(argName(index) + "." + key + " rows must be 6 of \"#\" and \".\"");
      storage.push_back(row.get<std::string>());
      // The row views text in storage, so storage must outlive the definition; the renderGlyph
      // entry keeps it in scope for the call.
      rows[r] = storage.back();
    }
    return rows;
  };
  GlyphDef def;
  // The three zones push 2, 8 and 2 rows, at most the 12 reserved.
  const auto above = zone("above", 2), body = zone("body", 8), below = zone("below", 2);
  std::copy(above.begin(), above.end(), def.above.begin());
  std::copy(body.begin(), body.end(), def.body.begin());
  std::copy(below.begin(), below.end(), def.below.begin());
  return def;
}

Json textList(const std::vector<std::u32string>& texts) {
  Json out = Json::array();
  for (const auto& text : texts) out.push_back(utf8::encode(text));
  return out;
}

const Entry PRINT_FUNCTIONS[] = {
    {"columnsFor",
     [](const Json& a) -> Json {
       const auto mm = exactInteger(arg(a, 0));
       if (!mm) throw InputError("argument 1 must be a paper width in mm");
       // Widths are clamped to 0 to 1000 mm before the lookup: 5000 reads as 1000, and -3 as 0.
       return columnsFor(static_cast<int>(std::clamp<std::int64_t>(*mm, 0, 1000)));
     }},
    {"columnsAt", [](const Json& a) -> Json { return columnsAt(columnsArg(a, 0), sizeArg(a, 1)); }},
    {"wrapText",
     [](const Json& a) -> Json { return textList(wrapText(utf8::decode(stringArg(a, 0)), columnsArg(a, 1))); }},
    {"toPrinterText", [](const Json& a) -> Json { return utf8::encode(toPrinterText(utf8::decode(stringArg(a, 0)))); }},
    {"renderRows",
     [](const Json& a) -> Json {
       Json out = Json::array();
       for (const PrintRow& row : renderRows(printSpecFromJson(arg(a, 0)), columnsArg(a, 1), plainArg(a, 2))) {
         out.push_back(toJson(row));
       }
       return out;
     }},
    {"renderPlain",
     [](const Json& a) -> Json { return renderPlain(printSpecFromJson(arg(a, 0)), columnsArg(a, 1), plainArg(a, 2)); }},
    {"renderEscPos",
     [](const Json& a) -> Json { return renderEscPos(printSpecFromJson(arg(a, 0)), printProfileFromJson(arg(a, 1))); }},
    {"encodeText",
     [](const Json& a) -> Json {
       const auto page = codepageArg(a, 1);
       // With no codepage the encoder gets nullopt, not an empty name.
       return encodeText(utf8::decode(stringArg(a, 0)), page ? std::optional<std::string_view>(*page) : std::nullopt);
     }},
    {"cp866Byte",
     [](const Json& a) -> Json {
       const auto b = cp866Byte(charArg(a, 0));
       // JSON null when the character has no byte in that table.
       return b ? Json(*b) : Json();
     }},
    {"qrCommand", [](const Json& a) -> Json { return qrCommand(stringArg(a, 0), qrSizeArg(a, 1)); }},
    {"renderRaster",
     [](const Json& a) -> Json { return renderRaster(printSpecFromJson(arg(a, 0)), columnsArg(a, 1)); }},
    {"renderPrint",
     [](const Json& a) -> Json { return renderPrint(printSpecFromJson(arg(a, 0)), printProfileFromJson(arg(a, 1))); }},
    {"glyphFor",
     [](const Json& a) -> Json {
       const auto def = glyphFor(charArg(a, 0));
       // JSON null when no glyph is defined for the character.
       return def ? glyphJson(*def) : Json();
     }},
    {"renderGlyph",
     [](const Json& a) -> Json {
       std::vector<std::string> storage;
       const auto bytes = renderGlyph(glyphArg(a, 0, storage));
       // The bytes go out as a JSON list of numbers.
       return std::vector<int>(bytes.begin(), bytes.end());
     }},
    {"missingGlyphs",
     [](const Json& a) -> Json {
       Json out = Json::array();
       // Each missing character goes out as its own one-character UTF-8 text.
       for (char32_t c : missingGlyphs(utf8::decode(stringArg(a, 0))))
         out.push_back(utf8::encode(std::u32string(1, c)));
       return out;
     }},
    {"qrModules",
     [](const Json& a) -> Json {
       const QrMatrix qr = qrModules(stringArg(a, 0));
       Json rows = Json::array();
       for (int r = 0; r < qr.size; ++r) {
         std::string row;
         // Row r holds '1' for a set module and '0' otherwise, column by column.
         for (int c = 0; c < qr.size; ++c) row.push_back(qr.at(r, c) ? '1' : '0');
         rows.push_back(std::move(row));
       }
       return {{"size", qr.size}, {"rows", std::move(rows)}};
     }},
};

}  // namespace

std::span<const Entry> printFunctions() { return PRINT_FUNCTIONS; }

}  // namespace kavrol::api
