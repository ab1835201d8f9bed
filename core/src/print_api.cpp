// Paper documents at the JSON boundary: layout, encoders, font and QR.
#include <algorithm>

#include "kavrol/api.hpp"
#include "kavrol/print_json.hpp"
#include "kavrol/print_layout.hpp"
#include "kavrol/utf8.hpp"
#include "text_args.hpp"

namespace kavrol::api {

namespace {

constexpr int MAX_COLUMNS = 255;

// Accepts only whole numbers from 1 to MAX_COLUMNS and throws InputError naming the argument
// otherwise; 0 and 300 are rejected, 42 returns 42. The range check keeps the cast to int exact.
int columnsArg(const Json& args, std::size_t index) {
  const auto n = wholeValue(arg(args, index));
  if (!n || *n < 1 || *n > MAX_COLUMNS) {
    throw InputError(argName(index) + " must be a column count from 1 to " + std::to_string(MAX_COLUMNS));
  }
  return static_cast<int>(*n);
}

// A missing or null argument means no size. A string goes through printSizeNamed. A non-string, or
// a name it does not know, throws.
std::optional<PrintSize> sizeArg(const Json& args, std::size_t index) {
  if (index >= args.size() || args[index].is_null()) return std::nullopt;
  const auto size = args[index].is_string() ? printSizeNamed(args[index].get<std::string>()) : std::nullopt;
  if (!size) throw InputError(argName(index) + " must be one of wide, tall, large");
  return size;
}

// A missing or null argument defaults to true; any other non-boolean value throws.
bool plainArg(const Json& args, std::size_t index) {
  if (index >= args.size() || args[index].is_null()) return true;
  if (!args[index].is_boolean()) throw InputError(argName(index) + " must be true or false");
  return args[index].get<bool>();
}

// Encodes each line of code points back to UTF-8 so wrapped text leaves as a JSON array of
// strings.
Json textList(const std::vector<std::u32string>& texts) {
  Json out = Json::array();
  for (const auto& text : texts) out.push_back(utf8::encode(text));
  return out;
}

// Handlers exposed by name through printFunctions. Each takes the JSON argument array and returns
// JSON, or throws InputError on bad arguments.
const Entry PRINT_FUNCTIONS[] = {
    {"columnsFor",
     [](const Json& a) -> Json {
       const auto mm = wholeValue(arg(a, 0));
       if (!mm) throw InputError("argument 1 must be a paper width in mm");
       // The width is clamped to 0..1000 before narrowing, so a huge value cannot overflow the int
       // cast; 5000 becomes 1000.
       return columnsFor(static_cast<int>(std::clamp<std::int64_t>(*mm, 0, 1000)));
     }},
    {"columnsAt", [](const Json& a) -> Json { return columnsAt(columnsArg(a, 0), sizeArg(a, 1)); }},
    {"wrapText",
     [](const Json& a) -> Json { return textList(wrapText(utf8::decode(stringArg(a, 0)), columnsArg(a, 1))); }},
    {"toPrinterText",
     [](const Json& a) -> Json { return utf8::encode(toPrinterText(utf8::decode(stringArg(a, 0)))); }},
    {"renderRows",
     [](const Json& a) -> Json {
       Json out = Json::array();
       // The rows come from the same spec, column count and plain flag as renderPlain, and each is
       // converted to JSON in order.
       for (const PrintRow& row : renderRows(printSpecFromJson(arg(a, 0)), columnsArg(a, 1), plainArg(a, 2))) {
         out.push_back(toJson(row));
       }
       return out;
     }},
    {"renderPlain",
     [](const Json& a) -> Json { return renderPlain(printSpecFromJson(arg(a, 0)), columnsArg(a, 1), plainArg(a, 2)); }},
};

}  // namespace

std::span<const Entry> printFunctions() { return PRINT_FUNCTIONS; }

}  // namespace kavrol::api
