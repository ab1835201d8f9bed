/*
 * Writes and reads one-bit grey-scale PNG files for the paper bitmaps. encodePng prefixes each row
 * with filter byte 0, inverts the bits because PNG grey 0 is black, compresses everything with
 * zlib and wraps it in IHDR, IDAT and IEND chunks, each with its length and CRC. decodePng
 * reverses those steps: it walks the chunks, keeps the header and concatenated IDAT data, inflates
 * them to exactly the expected size and inverts the bits back. It reads only the choices encodePng
 * makes, so files from other encoders may be refused.
 */
#include "png.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace kavrol::paper {

namespace {

// The bound keeps a damaged header from asking for a huge buffer before the image data is checked.
constexpr int MAX_SIDE = 1 << 20;  // far beyond any paper, small enough to allocate
constexpr std::array<std::uint8_t, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG numbers are four bytes, most significant first.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t get32(const std::vector<std::uint8_t>& in, std::size_t at) {
  // The bounds check turns a file that ends inside a number into a clear error.
  if (at + 4 > in.size()) throw std::runtime_error("PNG is truncated");
  return std::uint32_t(in[at]) << 24 | std::uint32_t(in[at + 1]) << 16 | std::uint32_t(in[at + 2]) << 8 | in[at + 3];
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data but not the length, which is why start is taken after the
  // length has been written.
  put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Bitmap& image) {
  // An empty bitmap is refused, so callers must check for a picture without rows first.
  if (image.width <= 0 || image.height <= 0) throw std::invalid_argument("a PNG needs at least one dot");
  const std::size_t rowBytes = static_cast<std::size_t>(image.rowBytes());
  // Filter type 0 before every row; PNG grey 0 is black, so the bits invert.
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    for (std::size_t i = 0; i < rowBytes; ++i) raw.push_back(static_cast<std::uint8_t>(~image.bits[y * rowBytes + i]));
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(size);
  // Level 9 gives the smallest output; compressBound sizes the buffer for the worst case, and size
  // is then cut down to what was actually produced.
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("PNG compression failed");
  }
  packed.resize(size);

  std::vector<std::uint8_t> out(SIGNATURE.begin(), SIGNATURE.end());
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(image.width));
  put32(header, static_cast<std::uint32_t>(image.height));
  // With width and height this makes the 13 bytes of data that an IHDR chunk needs.
  header.insert(header.end(), {1, 0, 0, 0, 0});  // depth 1, grey, deflate, filter 0, not interlaced
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

Bitmap decodePng(const std::vector<std::uint8_t>& png) {
  if (png.size() < SIGNATURE.size() || !std::equal(SIGNATURE.begin(), SIGNATURE.end(), png.begin())) {
    throw std::runtime_error("not a PNG file");
  }
  Bitmap image;
  std::vector<std::uint8_t> packed;
  for (std::size_t at = SIGNATURE.size(); at < png.size();) {
    const std::uint32_t length = get32(png, at);
    // The 12 bytes are the length, the type and the CRC around the data; the CRC itself is not
    // compared.
    if (at + 12 + length > png.size()) throw std::runtime_error("PNG is truncated");
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const auto data = png.begin() + static_cast<std::ptrdiff_t>(at + 8);
    if (type == "IHDR") {
      if (length != 13) throw std::runtime_error("PNG header is damaged");
      image.width = static_cast<int>(get32(png, at + 8));
      image.height = static_cast<int>(get32(png, at + 12));
      // Bytes 8, 9 and 12 of the header data are the bit depth, the colour type and the interlace
      // method.
      if (data[8] != 1 || data[9] != 0 || data[12] != 0)
        throw std::runtime_error("only one-bit grey PNG images are read");
      if (image.width <= 0 || image.width > MAX_SIDE || image.height < 0 || image.height > MAX_SIDE) {
        throw std::runtime_error("PNG image size is out of range");
      }
    } else if (type == "IDAT") {
      // Image data may be split over several IDAT chunks, which join in order; any other chunk
      // type is skipped.
      packed.insert(packed.end(), data, data + length);
    }
    at += 12 + length;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(image.rowBytes());
  std::vector<std::uint8_t> raw((rowBytes + 1) * static_cast<std::size_t>(image.height));
  uLongf size = static_cast<uLongf>(raw.size());
  // Inflated data of any other length than one filter byte plus the row bytes for each row is
  // refused.
  if (uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || size != raw.size()) {
    throw std::runtime_error("PNG image data is damaged");
  }
  image.bits.resize(rowBytes * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
    if (row[0] != 0) throw std::runtime_error("PNG row filters other than none are not read");
    for (std::size_t i = 0; i < rowBytes; ++i) image.bits[y * rowBytes + i] = static_cast<std::uint8_t>(~row[1 + i]);
  }
  // Bits past the right edge are not part of the image.
  if (image.width % 8 != 0) {
    // For example, a width of 10 gives 10 % 8 = 2 and a mask of 0xC0, which keeps only the two
    // real dots of each row's last byte.
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - image.width % 8));
    for (int y = 0; y < image.height; ++y) image.bits[(y + 1) * rowBytes - 1] &= mask;
  }
  return image;
}

}  // namespace kavrol::paper
