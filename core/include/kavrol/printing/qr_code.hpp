// QR Code symbols (ISO/IEC 18004, model 2) at error correction level L, which
// keeps the modules large on receipt paper. The version is the smallest that
// holds the data and the mask is the one with the lowest penalty, both as the
// standard chooses them, so that every device draws the same symbol.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kavrol {

struct QrMatrix {
  int size = 0;                       // modules per side
  std::vector<std::uint8_t> modules;  // row by row, 1 = dark

  bool at(int row, int column) const { return modules[static_cast<std::size_t>(row * size + column)] != 0; }
};

// The smallest version (1..40) that holds the data, in numeric, alphanumeric
// or byte mode (UTF-8 bytes), whichever holds the whole text most compactly.
// Fails with RuleError when the data exceeds version 40.
int qrVersion(std::string_view data);

QrMatrix qrModules(std::string_view data);

// The most data bytes a symbol holds in byte mode (version 40, level L).
inline constexpr std::size_t QR_MAX_BYTES = 2953;

}  // namespace kavrol
