// A small PNG codec for one-bit images of paper (what a receipt printer would
// show): written with zlib, read back for comparisons with reviewed images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavrol::paper {

// A one-bit image, rows packed most significant bit first; 1 = black dot.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bits;

  int rowBytes() const { return (width + 7) / 8; }
  bool dark(int x, int y) const {
    return (bits[static_cast<std::size_t>(y * rowBytes() + x / 8)] >> (7 - x % 8) & 1) != 0;
  }
  void set(int x, int y) {
    bits[static_cast<std::size_t>(y * rowBytes() + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
};

// A grey-scale PNG of bit depth 1 (black dots, white paper).
std::vector<std::uint8_t> encodePng(const Bitmap& image);

// Reads a PNG as written by encodePng (grey-scale, bit depth 1, not
// interlaced); fails with std::runtime_error on anything else or damage.
Bitmap decodePng(const std::vector<std::uint8_t>& png);

}  // namespace kavrol::paper
