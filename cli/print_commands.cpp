// Paper documents on the command line: a print document to printer bytes or
// to a picture of the paper, and printer bytes to a picture of the paper.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "commands.hpp"
#include "kavrol/printing/print_json.hpp"
#include "kavrol/printing/print_render.hpp"
#include "paper_image.hpp"

namespace kavrol::cli {

namespace {

struct Options {
  // Each field stays empty unless its option was given, so the profile's own value is kept where
  // it is empty.
  std::optional<std::string> mode;  // "raster" or "text"
  std::optional<int> widthMm;
  std::optional<std::string> png;
};

std::optional<int> wholeNumber(const std::string& text, int min, int max) {
  // At most four digits keeps std::stoi from overflowing; "080" reads as 80, "12345" and "-1" are
  // refused.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int n = std::stoi(text);
  return n >= min && n <= max ? std::optional(n) : std::nullopt;
}

// Reads the options; answers an error text, or empty when they are good.
std::string readOptions(const std::vector<std::string>& args, Options& options, bool allowMode) {
  // Every option takes a value, and a later option overwrites an earlier one, so --columns and
  // --width-mm given together leave the last one in force.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (i + 1 >= args.size()) return "option " + name + " needs a value";
    const std::string& value = args[++i];
    // With allowMode false, --mode and --columns fall through to the unknown option error.
    if (name == "--mode" && allowMode) {
      if (value != "raster" && value != "text") return "--mode must be raster or text";
      options.mode = value;
    } else if (name == "--columns" && allowMode) {
      if (value != "48" && value != "32") return "--columns must be 48 or 32";
      // Columns are turned into a paper width: 48 into 80 mm, 32 into 58 mm.
      options.widthMm = value == "48" ? 80 : 58;
    } else if (name == "--width-mm") {
      const auto mm = wholeNumber(value, 1, 1000);
      if (!mm) return "--width-mm must be a paper width in mm, such as 80 or 58";
      options.widthMm = *mm;
    } else if (name == "--png") {
      options.png = value;
    } else {
      return "unknown option " + name;
    }
  }
  return {};
}

int writePng(std::string_view command, const std::vector<std::uint8_t>& bytes, int widthMm, const std::string& path) {
  const auto image = paper::paperImage(bytes, paper::paperDots(widthMm));
  // A picture without a single row is no PNG at all.
  if (image.height == 0) return fail(command, "the printer bytes print no paper");
  const auto png = paper::encodePng(image);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  // A file that cannot be written gives exit code 1, the output-failure code, rather than 2.
  if (!out) {
    std::cerr << "kavrol-cli " << command << ": cannot write " << path << '\n';
    return 1;
  }
  return 0;
}

int print(const std::vector<std::string>& args) {
  Options options;
  if (const auto error = readOptions(args, options, true); !error.empty()) return fail("print", error);
  const Json input = readStdinJson();
  // A document alone, or {"spec": document, "profile": printer profile}.
  const bool wrapped = input.is_object() && input.contains("spec");
  PrintSpec spec;
  // Without a profile in the input, the document is drawn for 80 mm paper in raster mode.
  PrintProfile profile{.widthMm = 80, .renderMode = "raster"};
  try {
    spec = printSpecFromJson(wrapped ? input["spec"] : input);
    if (wrapped && input.contains("profile")) profile = printProfileFromJson(input["profile"]);
  } catch (const api::InputError& e) {
    return fail("print", e.what());
  }
  // Command line options override the profile from the input; "text" selects the profile mode
  // "escpos_text".
  if (options.mode) profile.renderMode = *options.mode == "raster" ? "raster" : "escpos_text";
  if (options.widthMm) profile.widthMm = *options.widthMm;
  const Bytes bytes = renderPrint(spec, profile);
  if (options.png) return writePng("print", bytes, profile.widthMm, *options.png);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  // Printer bytes go out unchanged; a failed flush gives exit code 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int paperCommand(const std::vector<std::string>& args) {
  Options options;
  if (const auto error = readOptions(args, options, false); !error.empty()) return fail("paper", error);
  // Without --png this command has nothing to write, since it only makes pictures.
  if (!options.png) return fail("paper", "usage: kavrol-cli paper [--width-mm 80|58] --png FILE");
  const std::string input = readStdin();
  try {
    // Without --width-mm the picture is drawn for 80 mm paper.
    return writePng("paper", std::vector<std::uint8_t>(input.begin(), input.end()), options.widthMm.value_or(80),
                    *options.png);
  } catch (const std::runtime_error& e) {
    // Errors from paperImage about unknown or truncated commands or too much paper become exit
    // code 2 with the offset in the message.
    return fail("paper", std::string("the printer bytes cannot be read: ") + e.what());
  }
}

const Command PRINT[] = {
    {"print", "print [--mode raster|text] [--columns 48|32|--width-mm MM] [--png FILE] < document.json", print},
    {"paper", "paper [--width-mm MM] --png FILE < printer-bytes", paperCommand},
};

}  // namespace

std::span<const Command> printCommands() { return PRINT; }

}  // namespace kavrol::cli
