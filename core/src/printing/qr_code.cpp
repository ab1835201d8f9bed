/*
 * Builds a QR code symbol for a string at error correction level L. qrVersion picks the densest
 * mode the data allows and the smallest version that holds it. dataCodewordsFor packs mode, count,
 * payload, terminator and pad bytes, and withErrorCorrection splits them into blocks, appends
 * Reed–Solomon codes and interleaves them. Symbol draws the function patterns first, which marks
 * those cells as fixed, then lays the codewords into the remaining cells. qrModules tries the
 * eight masks on copies and keeps the one with the lowest penalty; the result is the side length
 * plus one byte per cell, 1 for dark.
 */
#include "kavrol/printing/qr_code.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "kavrol/money/money.hpp"

namespace kavrol {

namespace {

// Error correction level L, by version 1..40 (index 0 unused).
constexpr std::array<int, 41> ECC_PER_BLOCK = {-1, 7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26,
                                               30, 22, 24, 28, 30, 28, 28, 28, 28, 30, 30, 26, 28, 30,
                                               30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
constexpr std::array<int, 41> ECC_BLOCKS = {-1, 1,  1,  1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,
                                            4,  6,  6,  6,  6,  7,  8,  8,  9,  9,  10, 12, 12, 12,
                                            13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25};
constexpr int FORMAT_BITS_L = 1;
constexpr std::string_view ALPHANUMERIC = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

// The enum values are written as the 4-bit mode indicator at the start of the data.
enum class Mode { Numeric = 0x1, Alphanumeric = 0x2, Byte = 0x4 };

// Bits of the character count, by version group (1–9, 10–26, 27–40).
int countBits(Mode mode, int version) {
  const int group = version <= 9 ? 0 : version <= 26 ? 1 : 2;
  switch (mode) {
    case Mode::Numeric: return std::array{10, 12, 14}[group];
    case Mode::Alphanumeric: return std::array{9, 11, 13}[group];
    // Byte mode uses 8 count bits for versions 1–9 and 16 above.
    case Mode::Byte: break;
  }
  return std::array{8, 16, 16}[group];
}

// Empty data counts as numeric, because all_of holds on an empty range; lowercase letters force
// byte mode.
Mode modeFor(std::string_view data) {
  if (std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; })) return Mode::Numeric;
  if (std::all_of(data.begin(), data.end(), [](char c) { return ALPHANUMERIC.find(c) != std::string_view::npos; })) {
    return Mode::Alphanumeric;
  }
  return Mode::Byte;
}

// Bits of the encoded data without mode and count.
std::size_t payloadBits(Mode mode, std::size_t n) {
  switch (mode) {
    // Numeric packs three digits into 10 bits, with 4 or 7 bits for one or two leftover digits, so
    // 8 digits take 2 × 10 + 7 = 27 bits.
    case Mode::Numeric: return n / 3 * 10 + (n % 3 == 0 ? 0 : n % 3 == 1 ? 4 : 7);
    // Alphanumeric packs two characters into 11 bits and a lone last character into 6.
    case Mode::Alphanumeric: return n / 2 * 11 + n % 2 * 6;
    case Mode::Byte: break;
  }
  return n * 8;
}

// Counts the modules left for data and error correction after the function patterns. Version 1
// gives (16 + 128) × 1 + 64 = 208, which is 26 codewords.
int rawDataModules(int version) {
  int result = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const int align = version / 7 + 2;
    result -= (25 * align - 10) * align - 55;
    if (version >= 7) result -= 36;
  }
  return result;
}

// For version 1, 26 codewords minus 7 × 1 for correction leaves 19 data codewords.
int dataCodewords(int version) { return rawDataModules(version) / 8 - ECC_PER_BLOCK[version] * ECC_BLOCKS[version]; }

class BitBuffer {
 public:
  // Writes the low bits of value, most significant first, one bit per element.
  void put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) bits_.push_back(static_cast<std::uint8_t>(value >> i & 1));
  }
  std::size_t size() const { return bits_.size(); }
  std::vector<std::uint8_t> bytes() const {
    // A trailing partial byte is dropped, so callers pad to a byte boundary first.
    std::vector<std::uint8_t> out(bits_.size() / 8);
    for (std::size_t i = 0; i < bits_.size(); ++i) out[i / 8] |= static_cast<std::uint8_t>(bits_[i] << (7 - i % 8));
    return out;
  }

 private:
  std::vector<std::uint8_t> bits_;
};

std::vector<std::uint8_t> dataCodewordsFor(std::string_view data, Mode mode, int version) {
  BitBuffer bb;
  bb.put(static_cast<std::uint32_t>(mode), 4);
  // The count is the string length in chars, which byte mode treats as bytes; qrVersion has
  // already checked that it fits the field.
  bb.put(static_cast<std::uint32_t>(data.size()), countBits(mode, version));
  switch (mode) {
    case Mode::Numeric:
      for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, data.size() - i);
        // Groups of 3, 2 or 1 digits take n × 3 + 1 bits, that is 10, 7 or 4.
        bb.put(static_cast<std::uint32_t>(std::stoi(std::string(data.substr(i, n)))), static_cast<int>(n * 3 + 1));
      }
      break;
    case Mode::Alphanumeric:
      for (std::size_t i = 0; i < data.size(); i += 2) {
        // Each character's value is its position in ALPHANUMERIC.
        const auto value = [&](std::size_t k) { return static_cast<std::uint32_t>(ALPHANUMERIC.find(data[k])); };
        if (i + 1 < data.size()) {
          bb.put(value(i) * 45 + value(i + 1), 11);
        } else {
          bb.put(value(i), 6);
        }
      }
      break;
    case Mode::Byte:
      // Byte mode writes the string's raw bytes, so UTF-8 text goes out as it is.
      for (char c : data) bb.put(static_cast<std::uint8_t>(c), 8);
      break;
  }
  const std::size_t capacity = static_cast<std::size_t>(dataCodewords(version)) * 8;
  // Up to four zero bits, cut short when capacity runs out. This relies on qrVersion having chosen
  // a version whose capacity covers the encoded bits.
  bb.put(0, static_cast<int>(std::min<std::size_t>(4, capacity - bb.size())));  // terminator
  // Zero bits up to the next byte boundary; capacity is a whole number of bytes, so this never
  // passes it.
  bb.put(0, static_cast<int>((8 - bb.size() % 8) % 8));
  // XORing with 0xEC ^ 0x11 flips the pad between the two values, so the pad bytes alternate 0xEC,
  // 0x11 until capacity.
  for (std::uint8_t pad = 0xEC; bb.size() < capacity; pad ^= 0xEC ^ 0x11) bb.put(pad, 8);
  return bb.bytes();
}

// Reed–Solomon over GF(256) with the polynomial x^8 + x^4 + x^3 + x^2 + 1.
std::uint8_t gfMultiply(std::uint8_t x, std::uint8_t y) {
  // Multiplies bit by bit from the top bit of y, reducing by the field polynomial whenever the
  // running product passes 8 bits.
  int z = 0;
  for (int i = 7; i >= 0; --i) {
    z = (z << 1) ^ ((z >> 7) * 0x11D);
    z ^= ((y >> i) & 1) * x;
  }
  return static_cast<std::uint8_t>(z);
}

// Returns the product of (x − 2^i) for i from 0 to degree − 1, highest coefficient first, with the
// leading 1 left out, giving degree entries.
std::vector<std::uint8_t> rsDivisor(int degree) {
  std::vector<std::uint8_t> result(static_cast<std::size_t>(degree), 0);
  result.back() = 1;
  std::uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    for (std::size_t j = 0; j < result.size(); ++j) {
      result[j] = gfMultiply(result[j], root);
      if (j + 1 < result.size()) result[j] ^= result[j + 1];
    }
    root = gfMultiply(root, 0x02);
  }
  return result;
}

// Polynomial long division of the data by the divisor; the remainder, as long as the divisor,
// becomes the block's correction bytes.
std::vector<std::uint8_t> rsRemainder(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& divisor) {
  std::vector<std::uint8_t> result(divisor.size(), 0);
  for (std::uint8_t b : data) {
    const std::uint8_t factor = b ^ result.front();
    result.erase(result.begin());
    result.push_back(0);
    for (std::size_t i = 0; i < result.size(); ++i) result[i] ^= gfMultiply(divisor[i], factor);
  }
  return result;
}

// Splits the data into blocks, adds their error correction, and interleaves.
std::vector<std::uint8_t> withErrorCorrection(const std::vector<std::uint8_t>& data, int version) {
  // When the codewords don't split evenly, the last blocks get one more data codeword. Version 10
  // has 346 codewords in 4 blocks; 346 % 4 = 2 gives 2 short blocks of 86 (68 data plus 18
  // correction) and 2 long blocks of 87.
  const int blocks = ECC_BLOCKS[version], eccLen = ECC_PER_BLOCK[version];
  const int raw = rawDataModules(version) / 8;
  const int shortBlocks = blocks - raw % blocks, shortLen = raw / blocks;
  const auto divisor = rsDivisor(eccLen);
  std::vector<std::vector<std::uint8_t>> all;
  std::size_t k = 0;
  for (int i = 0; i < blocks; ++i) {
    const std::size_t len = static_cast<std::size_t>(shortLen - eccLen + (i < shortBlocks ? 0 : 1));
    std::vector<std::uint8_t> block(data.begin() + static_cast<std::ptrdiff_t>(k),
                                    data.begin() + static_cast<std::ptrdiff_t>(k + len));
    k += len;
    const auto ecc = rsRemainder(block, divisor);
    // The zero makes short blocks as long as long ones, so every column lines up for interleaving.
    if (i < shortBlocks) block.push_back(0);  // a place holder, skipped below
    block.insert(block.end(), ecc.begin(), ecc.end());
    all.push_back(std::move(block));
  }
  std::vector<std::uint8_t> out;
  // Takes byte i of each block in turn and skips the placeholder column of short blocks, so the
  // data bytes of all blocks come before their correction bytes.
  for (std::size_t i = 0; i < all[0].size(); ++i) {
    for (int j = 0; j < blocks; ++j) {
      if (i != static_cast<std::size_t>(shortLen - eccLen) || j >= shortBlocks) out.push_back(all[j][i]);
    }
  }
  return out;
}

class Symbol {
 public:
  // size_ is declared before dark_ and function_, so cells() can read it when their vectors are
  // built.
  explicit Symbol(int version) : version_(version), size_(version * 4 + 17), dark_(cells(), 0), function_(cells(), 0) {
    drawFunctionPatterns();
  }

  void drawCodewords(const std::vector<std::uint8_t>& data) {
    std::size_t i = 0;
    // Walks two-column strips from the right edge, alternating up and down. Column 6 is skipped
    // because the vertical timing pattern fills it.
    for (int right = size_ - 1; right >= 1; right -= 2) {
      if (right == 6) right = 5;
      for (int vert = 0; vert < size_; ++vert) {
        for (int j = 0; j < 2; ++j) {
          const int x = right - j;
          const bool upward = ((right + 1) & 2) == 0;
          const int y = upward ? size_ - 1 - vert : vert;
          // Function cells are skipped, and once the bits run out the remaining cells stay light.
          if (!function_[index(x, y)] && i < data.size() * 8) {
            dark_[index(x, y)] = (data[i >> 3] >> (7 - (i & 7))) & 1;
            ++i;
          }
        }
      }
    }
  }

  void applyMask(int mask) {
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        // Only data cells are flipped; function patterns and format bits keep their values.
        if (!function_[index(x, y)] && masked(mask, x, y)) dark_[index(x, y)] ^= 1;
      }
    }
  }

  void drawFormatBits(int mask) {
    // The level bits sit above the three mask bits. Ten remainder bits from division by 0x537 are
    // appended, and the 15 bits are XORed with 0x5412.
    const int data = FORMAT_BITS_L << 3 | mask;
    int rem = data;
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = (data << 10 | rem) ^ 0x5412;
    const auto bit = [bits](int i) { return (bits >> i & 1) != 0; };
    // One copy runs around the top-left finder, skipping row and column 6; the other is split
    // between the top-right and bottom-left corners.
    for (int i = 0; i <= 5; ++i) set(8, i, bit(i));
    set(8, 7, bit(6));
    set(8, 8, bit(7));
    set(7, 8, bit(8));
    for (int i = 9; i < 15; ++i) set(14 - i, 8, bit(i));
    for (int i = 0; i < 8; ++i) set(size_ - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i) set(8, size_ - 15 + i, bit(i));
    set(8, size_ - 8, true);  // the dark module
  }

  long penalty() const {
    // Lower is better; qrModules keeps the mask with the smallest total.
    long result = 0;
    for (int y = 0; y < size_; ++y) result += linePenalty([&](int i) { return dark_[index(i, y)] != 0; });
    for (int x = 0; x < size_; ++x) result += linePenalty([&](int i) { return dark_[index(x, i)] != 0; });
    for (int y = 0; y < size_ - 1; ++y) {  // rule 2: blocks of 2 × 2 in one colour
      for (int x = 0; x < size_ - 1; ++x) {
        const auto c = dark_[index(x, y)];
        if (c == dark_[index(x + 1, y)] && c == dark_[index(x, y + 1)] && c == dark_[index(x + 1, y + 1)]) result += 3;
      }
    }
    // Rule 4: 10 points for every full 5 % that the share of dark modules,
    // rounded to a whole percent, lies away from 50 %.
    const long dark = std::count(dark_.begin(), dark_.end(), 1);
    const long total = static_cast<long>(cells());
    // Rounds the dark share to the nearest percent. 200 dark of 441 cells gives 40441 / 441 = 91,
    // then 45, which scores 10.
    const long percent = (200 * dark + total) / total / 2;
    return result + std::labs(percent - 50) / 5 * 10;
  }

  QrMatrix matrix() const { return {size_, dark_}; }

 private:
  std::size_t cells() const { return static_cast<std::size_t>(size_ * size_); }
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * size_ + x); }

  // Writes the colour and also marks the cell as function, so drawCodewords and applyMask leave it
  // alone.
  void set(int x, int y, bool dark) {
    dark_[index(x, y)] = dark ? 1 : 0;
    function_[index(x, y)] = 1;
  }

  static bool masked(int mask, int x, int y) {
    // The eight mask patterns by number; any number outside 0–6 uses the last pattern.
    switch (mask) {
      case 0: return (x + y) % 2 == 0;
      case 1: return y % 2 == 0;
      case 2: return x % 3 == 0;
      case 3: return (x + y) % 3 == 0;
      case 4: return (x / 3 + y / 2) % 2 == 0;
      case 5: return x * y % 2 + x * y % 3 == 0;
      case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
      default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
  }

  // Alignment centres along one axis: 6 first, then count − 1 positions stepping down from size −
  // 7 by an even step. Version 7 has count 3, size 45 and step (28 + 6 + 1) / 4 × 2 = 16, giving
  // 6, 22, 38. Version 32 uses step 26 directly.
  std::vector<int> alignmentPositions() const {
    if (version_ == 1) return {};
    const int count = version_ / 7 + 2;
    const int step = version_ == 32 ? 26 : (version_ * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    std::vector<int> result = {6};
    for (int pos = size_ - 7; static_cast<int>(result.size()) < count; pos -= step)
      result.insert(result.begin() + 1, pos);
    return result;
  }

  void drawFunctionPatterns() {
    // Timing patterns along row and column 6, dark at even positions; the finders drawn next
    // overwrite their ends.
    for (int i = 0; i < size_; ++i) {
      set(6, i, i % 2 == 0);
      set(i, 6, i % 2 == 0);
    }
    // Each finder fills a 9 × 9 square around its centre, clipped at the symbol edge. Light rings
    // at distance 2 and 4 form the inner gap and the separator.
    for (auto [cx, cy] : {std::pair{3, 3}, std::pair{size_ - 4, 3}, std::pair{3, size_ - 4}}) {
      for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
          const int dist = std::max(std::abs(dx), std::abs(dy));
          const int x = cx + dx, y = cy + dy;
          if (x >= 0 && x < size_ && y >= 0 && y < size_) set(x, y, dist != 2 && dist != 4);
        }
      }
    }
    const auto positions = alignmentPositions();
    const std::size_t n = positions.size();
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        // The three corner combinations that would overlap the finders are skipped.
        if ((i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0)) continue;
        for (int dy = -2; dy <= 2; ++dy) {
          for (int dx = -2; dx <= 2; ++dx) {
            set(positions[i] + dx, positions[j] + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
          }
        }
      }
    }
    drawFormatBits(0);  // reserves the format areas
    if (version_ >= 7) {
      // From version 7, the version number gets a 12-bit remainder from division by 0x1F25. The 18
      // bits are drawn twice, in 3 × 6 blocks near the top-right and bottom-left corners.
      int rem = version_;
      for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
      const long bits = static_cast<long>(version_) << 12 | rem;
      for (int i = 0; i < 18; ++i) {
        const bool bit = (bits >> i & 1) != 0;
        const int a = size_ - 11 + i % 3, b = i / 3;
        set(a, b, bit);
        set(b, a, bit);
      }
    }
  }

  // Runs of five or more (rule 1) and finder-like patterns (rule 3) along one
  // row or column. Runs alternate starting with a light one (empty when the
  // line starts dark); a light run that touches the edge of the symbol
  // continues into the quiet zone and counts as wide. A 1:1:3:1:1 pattern
  // with a wide light run on either side counts once.
  template <typename Dark>
  long linePenalty(Dark dark) const {
    // runs[0] is the leading light run and may be 0 long, so odd indices are always dark runs.
    std::vector<int> runs = {0};
    bool current = false;
    for (int i = 0; i < size_; ++i) {
      if (dark(i) != current) {
        runs.push_back(0);
        current = !current;
      }
      ++runs.back();
    }
    long result = 0;
    const std::size_t n = runs.size();
    for (std::size_t i = 0; i < n; ++i) {
      // Rule 1: a run of 5 scores 3, and each extra module adds one, so a run of 7 scores 5.
      if (runs[i] >= 5) result += 3 + (runs[i] - 5);
      // Only an odd-index dark run of 3f, with runs of f on both sides, can be a finder-like
      // centre.
      if (i % 2 == 0 || i < 3 || i + 2 >= n || runs[i] % 3 != 0) continue;
      const int f = runs[i] / 3;
      if (runs[i - 2] != f || runs[i - 1] != f || runs[i + 1] != f || runs[i + 2] != f) continue;
      // i == 3 means the light run before the pattern is runs[0], which touches the edge.
      const bool wideBefore = i == 3 || runs[i - 3] >= 4 * f;
      const bool wideAfter = i + 4 >= n || runs[i + 3] >= 4 * f;
      if (wideBefore || wideAfter) result += 40;
    }
    return result;
  }

  int version_;
  int size_;
  std::vector<std::uint8_t> dark_;
  std::vector<std::uint8_t> function_;
};

}  // namespace

// Tries versions from 1 upward. It returns the first version whose data codewords hold the mode,
// count and payload bits and whose count field can hold data.size(). "12345678" needs 4 + 10 + 27
// = 41 bits and fits version 1's 152. Past version 40 it throws RuleError with the byte count.
int qrVersion(std::string_view data) {
  const Mode mode = modeFor(data);
  for (int version = 1; version <= 40; ++version) {
    const std::size_t bits = 4 + static_cast<std::size_t>(countBits(mode, version)) + payloadBits(mode, data.size());
    const bool countFits = data.size() < (std::size_t{1} << countBits(mode, version));
    if (countFits && bits <= static_cast<std::size_t>(dataCodewords(version)) * 8) return version;
  }
  throw RuleError("QR: maʼlumot sigʻmaydi (" + std::to_string(data.size()) + " bayt)");
}

QrMatrix qrModules(std::string_view data) {
  const Mode mode = modeFor(data);
  const int version = qrVersion(data);
  const auto codewords = withErrorCorrection(dataCodewordsFor(data, mode, version), version);
  Symbol base(version);
  base.drawCodewords(codewords);
  // Masks are tried on copies of base, and the strict comparison keeps the lowest-numbered mask on
  // ties.
  int best = 0;
  long bestPenalty = -1;
  for (int mask = 0; mask < 8; ++mask) {
    Symbol trial = base;
    trial.applyMask(mask);
    trial.drawFormatBits(mask);
    const long p = trial.penalty();
    if (bestPenalty < 0 || p < bestPenalty) {
      best = mask;
      bestPenalty = p;
    }
  }
  // The mask and format bits are applied to base itself only once the best mask is known.
  base.applyMask(best);
  base.drawFormatBits(best);
  return base.matrix();
}

}  // namespace kavrol
