// The ESC/POS text encoder: a paper document as the byte stream of a thermal
// printer that prints with its own font. No printer library: the command set
// is small and fixed, and the hub and the terminal must produce the same
// bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kavrol/printing/print_spec.hpp"

namespace kavrol {

using Bytes = std::vector<std::uint8_t>;

// The command bytes (ESC = 0x1B, GS = 0x1D), shared with the raster encoder.
namespace cmd {
inline constexpr std::array<std::uint8_t, 2> INIT = {0x1B, 0x40};
inline constexpr std::array<std::uint8_t, 4> CUT = {0x1D, 0x56, 0x42, 0x00};  // feed to the cutter, partial cut
inline constexpr std::uint8_t LINE_END = 0x0A;
inline constexpr std::uint8_t CODEPAGE_CP866 = 17;
inline constexpr std::uint8_t CODEPAGE_PC437 = 0;

inline constexpr std::array<std::uint8_t, 3> codepage(std::uint8_t n) { return {0x1B, 0x74, n}; }
inline constexpr std::array<std::uint8_t, 3> bold(bool on) { return {0x1B, 0x45, std::uint8_t(on ? 1 : 0)}; }
inline constexpr std::array<std::uint8_t, 3> align(bool center) { return {0x1B, 0x61, std::uint8_t(center ? 1 : 0)}; }
// Bits 4–6 the width factor, bits 0–2 the height factor.
inline constexpr std::array<std::uint8_t, 3> size(std::uint8_t n) { return {0x1D, 0x21, n}; }
inline constexpr std::array<std::uint8_t, 3> feed(std::uint8_t n) { return {0x1B, 0x64, n}; }
}  // namespace cmd

template <typename Sequence>
void append(Bytes& out, const Sequence& bytes) {
  out.insert(out.end(), std::begin(bytes), std::end(bytes));
}

// The GS ! byte of a size: "large" 0x11, "wide" 0x10, "tall" 0x01, normal 0.
std::uint8_t sizeByte(std::optional<PrintSize> size);

// The byte of a character in code page CP866, for the letters the encoder maps.
std::optional<std::uint8_t> cp866Byte(char32_t c);

// Printable ASCII and line feeds as themselves; in "cp866" Cyrillic letters by
// that page (Uzbek letters it lacks by the nearest Russian one); anything else
// as "?", so that the reader sees a character rather than a gap.
Bytes encodeText(std::u32string_view text, std::optional<std::string_view> codepage);

// The native QR Code commands: model 2, module size, level L, data, print.
Bytes qrCommand(std::string_view data, QrSize size);

Bytes renderEscPos(const PrintSpec& spec, const PrintProfile& profile);

}  // namespace kavrol
