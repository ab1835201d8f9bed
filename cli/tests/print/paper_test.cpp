// The paper itself: pictures of rendered documents against reviewed fixtures,
// QR codes read back by a real decoder (zbarimg) and compared module for
// module with an independent encoder (qrencode), and the PNG codec.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "kavrol/boundary/api.hpp"
#include "kavrol/printing/print_json.hpp"
#include "kavrol/printing/print_render.hpp"
#include "kavrol/printing/qr_code.hpp"
#include "paper_image.hpp"
#include "png.hpp"

namespace kavrol::paper {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Standard output of a shell command.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

fs::path scratch(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("kavrol-paper-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir / name;
}

PrintSpec fixtureSpec(const std::string& name) {
  const auto text = readFile(fs::path(KAVROL_FIXTURES_DIR) / (name + ".json"));
  return printSpecFromJson(nlohmann::json::parse(text.begin(), text.end()));
}

Bitmap paperOf(const PrintSpec& spec, const PrintProfile& profile) {
  return paperImage(renderPrint(spec, profile), paperDots(profile.widthMm));
}

// Decodes the QR code in the picture: its exact bytes.
std::string zbar(const Bitmap& image, const std::string& name) {
  const fs::path file = scratch(name + ".png");
  writeFile(file, encodePng(image));
  return run("zbarimg --raw -q -Sbinary '" + file.string() + "' 2>/dev/null");
}

TEST(Png, RoundTripAndDamage) {
  Bitmap image{13, 3, std::vector<std::uint8_t>(6, 0)};
  image.set(0, 0);
  image.set(12, 2);
  image.set(7, 1);
  const auto png = encodePng(image);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  const Bitmap back = decodePng(png);
  EXPECT_EQ(back.width, 13);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.bits, image.bits);
  auto damaged = png;
  damaged[damaged.size() - 20] ^= 0xFF;
  EXPECT_THROW(decodePng(damaged), std::runtime_error);
  EXPECT_THROW(decodePng({'G', 'I', 'F'}), std::runtime_error);
  EXPECT_THROW(decodePng(std::vector<std::uint8_t>(png.begin(), png.begin() + 30)), std::runtime_error);
  EXPECT_THROW(encodePng(Bitmap{13, 0, {}}), std::invalid_argument) << "no rows: not a valid PNG";
}

TEST(PaperImage, TextModeDrawsTheSameDotsAsRasterForPlainText) {
  PrintSpec spec;
  spec.lines = {{.text = "Jami 145 000"}, {.text = "Qaytim", .bold = true}};
  const PrintProfile text{.widthMm = 80, .renderMode = "escpos_text"};
  const PrintProfile raster{.widthMm = 80, .renderMode = "raster"};
  const Bitmap a = paperOf(spec, text), b = paperOf(spec, raster);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  EXPECT_EQ(a.bits, b.bits);
}

// GS ! widens letters up to eight times: the dots of "I" (a middle stroke)
// keep their place at every width.
TEST(PaperImage, WideLettersAreDrawnAtEveryWidth) {
  const Bitmap narrow = paperImage({'I', '\n'}, 384);
  for (std::uint8_t sx = 1; sx <= 8; ++sx) {
    const Bitmap wide = paperImage({0x1D, '!', std::uint8_t((sx - 1) << 4), 'I', '\n'}, 384);
    ASSERT_EQ(wide.height, narrow.height);
    const auto at = [](const Bitmap& b, int x, int y) {
      return (b.bits[static_cast<std::size_t>(y * b.rowBytes() + x / 8)] >> (7 - x % 8) & 1) != 0;
    };
    for (int y = 0; y < narrow.height; ++y) {
      for (int x = 0; x < 8 * sx; ++x)
        EXPECT_EQ(at(wide, x, y), at(narrow, x / sx, y)) << int(sx) << " " << x << "," << y;
    }
  }
}

TEST(PaperImage, BrokenPrinterBytesFailClearly) {
  EXPECT_THROW(paperImage({0x1B}, 384), std::runtime_error);
  EXPECT_THROW(paperImage({0x1B, 'Z'}, 384), std::runtime_error);
  EXPECT_THROW(paperImage({0x1D, 'v', '0', 0, 10, 0, 10, 0, 1, 2, 3}, 384), std::runtime_error);
  EXPECT_THROW(paperImage({0x1D, '(', 'k', 200, 0, 49, 80}, 384), std::runtime_error);
}

std::string paperFailure(const std::vector<std::uint8_t>& bytes) {
  try {
    paperImage(bytes, 384);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(drawn)";
}

std::vector<std::uint8_t> repeated(const std::vector<std::uint8_t>& bytes, std::size_t times) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// A GS v 0 image one byte wide and `rows` high, all dots off.
std::vector<std::uint8_t> narrowImage(std::size_t rows) {
  std::vector<std::uint8_t> out{0x1D, 'v', '0', 0, 1, 0, std::uint8_t(rows & 0xFF), std::uint8_t(rows >> 8)};
  out.resize(out.size() + rows);
  return out;
}

// A few bytes of feeds, empty images or huge letters cannot make a paper
// hundreds of megabytes long; the paper stops at MAX_PAPER_DOTS.
TEST(PaperImage, PaperLengthIsBounded) {
  const std::vector<std::uint8_t> tallLetters = repeated({0x1D, '!', 0x77, 'W', '\n'}, 1000);
  const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
      {repeated({0x1B, 'd', 255}, 1000), "the paper would be longer than 10 m at byte 78"},
      {repeated({0x1D, 'v', '0', 3, 0, 0, 0xFF, 0xFF}, 20), "the paper would be longer than 10 m at byte 0"},
      {tallLetters, "the paper would be longer than 10 m at byte 4169"},
  };
  for (const auto& [bytes, failure] : cases) EXPECT_EQ(paperFailure(bytes), failure) << bytes.size() << " bytes";

  std::vector<std::uint8_t> longest = narrowImage(65'535);
  const std::vector<std::uint8_t> rest = narrowImage(MAX_PAPER_DOTS - 65'535);
  longest.insert(longest.end(), rest.begin(), rest.end());
  EXPECT_EQ(paperImage(longest, 384).height, static_cast<int>(MAX_PAPER_DOTS));
  const std::size_t end = longest.size();
  longest.push_back('\n');
  EXPECT_EQ(paperFailure(longest), "the paper would be longer than 10 m at byte " + std::to_string(end));
}

// The picture against the reviewed fixture of that name. With
// KAVROL_UPDATE_FIXTURES set the fixture is written instead (review it!).
void expectFixture(const Bitmap& actual, const std::string& png) {
  const fs::path path = fs::path(KAVROL_FIXTURES_DIR) / png;
  if (std::getenv("KAVROL_UPDATE_FIXTURES") != nullptr) {
    writeFile(path, encodePng(actual));
    return;
  }
  const Bitmap expected = decodePng(readFile(path));
  const bool same = actual.width == expected.width && actual.height == expected.height && actual.bits == expected.bits;
  if (!same) {
    const fs::path seen = scratch(png);
    writeFile(seen, encodePng(actual));
    ADD_FAILURE() << "the paper differs from " << path << "; it now looks like " << seen;
  }
}

// Reviewed pictures of receipts in the three languages, raster and text mode.
struct Fixture {
  const char* spec;
  const char* png;
  PrintProfile profile;
};

TEST(PaperImage, MatchesTheReviewedFixtures) {
  const Fixture fixtures[] = {
      {"receipt_uz", "receipt_uz.png", {.widthMm = 80, .renderMode = "raster"}},
      {"receipt_ru", "receipt_ru.png", {.widthMm = 58, .renderMode = "raster"}},
      {"receipt_en", "receipt_en.png", {.widthMm = 80, .renderMode = "raster"}},
      {"receipt_ru", "receipt_ru_text.png", {.widthMm = 80, .renderMode = "escpos_text"}},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.png);
    expectFixture(paperOf(fixtureSpec(f.spec), f.profile), f.png);
  }
}

// Documents as the core's builders make them (guest check, paid receipt with
// a QR block, Z report, kitchen ticket), each built in the three languages
// from one input: {"fn", "args", "profile"}, the language set in args[0].
TEST(PaperImage, BuiltDocumentsMatchTheReviewedFixtures) {
  for (const char* document : {"guest_check", "receipt_paid", "z_report", "kitchen_ticket"}) {
    const auto text = readFile(fs::path(KAVROL_FIXTURES_DIR) / (std::string(document) + ".json"));
    const nlohmann::json input = nlohmann::json::parse(text.begin(), text.end());
    const PrintProfile profile = printProfileFromJson(input["profile"]);
    for (const char* locale : {"uz", "ru", "en"}) {
      const std::string png = std::string(document) + "_" + locale + ".png";
      SCOPED_TRACE(png);
      nlohmann::json args = input["args"];
      args[0]["locale"] = locale;
      const auto answer = nlohmann::json::parse(api::call(input["fn"].get<std::string>(), args.dump()));
      ASSERT_TRUE(answer.contains("ok")) << answer.dump();
      const Bitmap paper = paperOf(printSpecFromJson(answer["ok"]), profile);
      expectFixture(paper, png);
      if (std::string(document) == "receipt_paid") {
        EXPECT_EQ(zbar(paper, png), "https://kavrol.uz/r/000147");
      }
    }
  }
}

TEST(QrOnPaper, EveryPrintedCodeReadsBack) {
  struct Case {
    std::string data;
    QrSize size;
    PrintProfile profile;
  };
  const std::string longUrl =
      "https://kavrol.uz/r/LOC01-T12-000147?sum=15950000&t=20251213T140500Z&sig=" + std::string(40, 'f');
  const Case cases[] = {
      {"https://kavrol.uz/r/000147", QrSize::S, {.widthMm = 80, .renderMode = "raster"}},
      {"https://kavrol.uz/r/000147", QrSize::M, {.widthMm = 58, .renderMode = "raster"}},
      {longUrl, QrSize::M, {.widthMm = 80, .renderMode = "raster"}},
      {longUrl, QrSize::S, {.widthMm = 58, .renderMode = "raster"}},
      {"0123456789012345678901234567890123456789", QrSize::S, {.widthMm = 80, .renderMode = "raster"}},
      {"HTTPS://KAVROL.UZ/R/000147", QrSize::M, {.widthMm = 80, .renderMode = "raster"}},
      {"Oʻzbekiston, Toshkent — «Kavrol»", QrSize::M, {.widthMm = 80, .renderMode = "raster"}},
      {"https://kavrol.uz/r/000147", QrSize::M, {.widthMm = 80, .qr = true, .renderMode = "escpos_text"}},
      {"https://kavrol.uz/r/000147", QrSize::S, {.widthMm = 58, .qr = true, .renderMode = "escpos_text"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    PrintSpec spec;
    spec.lines = {{.text = "Chek"}, {.text = c.data, .center = true, .qr = c.size}, {.text = "Rahmat"}};
    EXPECT_EQ(zbar(paperOf(spec, c.profile), "qr" + std::to_string(n++)), c.data);
  }
}

// qrencode's matrix for the same bytes in byte mode at level L, one text of
// "1" (dark) and "0" per row.
std::vector<std::string> qrencodeMatrix(const std::string& data) {
  const fs::path input = scratch("qr-input.bin");
  writeFile(input, std::vector<std::uint8_t>(data.begin(), data.end()));
  std::vector<std::string> rows(1);
  // Two characters per module: "##" dark, "  " light.
  const std::string ascii = run("qrencode -8 -l L -m 0 -t ASCII -r '" + input.string() + "' -o -");
  for (std::size_t i = 0; i < ascii.size();) {
    if (ascii[i] == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    rows.back().push_back(ascii[i] == '#' ? '1' : '0');
    i += 2;
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

std::vector<std::string> ourMatrix(const std::string& data) {
  const QrMatrix qr = qrModules(data);
  std::vector<std::string> rows;
  for (int r = 0; r < qr.size; ++r) {
    rows.emplace_back();
    for (int c = 0; c < qr.size; ++c) rows.back().push_back(qr.at(r, c) ? '1' : '0');
  }
  return rows;
}

// The first row where two matrices differ, or -1 when they are the same.
int firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return 0;
  for (std::size_t r = 0; r < a.size(); ++r) {
    if (a[r] != b[r]) return static_cast<int>(r);
  }
  return -1;
}

TEST(QrOnPaper, MatricesMatchAnIndependentEncoderInByteMode) {
  // Lengths that reach every group of versions, mixed with UTF-8 letters, so
  // that the version, the blocks, the version information and the mask are
  // all compared.
  std::mt19937 gen(20251213);
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz/:.?=&-_~%";
  const std::vector<std::size_t> lengths = {1,    7,    17,   18,   32,   33,   53,   78,   106,  134,  154,
                                            192,  230,  271,  321,  367,  425,  458,  520,  586,  644,  718,
                                            792,  858,  929,  1003, 1091, 1171, 1273, 1367, 1465, 1528, 1628,
                                            1732, 1840, 1952, 2068, 2188, 2303, 2431, 2563, 2699, 2809, 2953};
  for (std::size_t length : lengths) {
    std::string data;
    while (data.size() < length) {
      if (gen() % 9 == 0 && data.size() + 2 <= length) {
        data += "ʻ";
      } else {
        data.push_back(alphabet[gen() % alphabet.size()]);
      }
    }
    // A leading byte outside the alphanumeric and numeric sets keeps both
    // encoders in byte mode.
    data[0] = 'h';
    const auto ours = ourMatrix(data), theirs = qrencodeMatrix(data);
    EXPECT_EQ(firstDifference(ours, theirs), -1)
        << length << " bytes: " << ours.size() << " and " << theirs.size() << " modules per side";
  }
}

}  // namespace
}  // namespace kavrol::paper
