// What a receipt printer would put on paper for a stream of ESC/POS bytes:
// the commands our encoders send (text with code pages, emphasis, sizes and
// justification, native QR codes, GS v 0 images, feed and cut), drawn with
// the terminal's own font. Used for previews and by the virtual printer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "png.hpp"

namespace kavrol::paper {

// Paper width in dots: 384 for 80 mm paper, 256 for 58 mm (8 dots a column).
int paperDots(int widthMm);

// The longest paper drawn: 10 m at 8 dots a millimetre. Far longer than any
// document, it keeps a few bytes of feeds or empty images from growing into
// hundreds of megabytes of picture.
inline constexpr std::size_t MAX_PAPER_DOTS = 80'000;

// Fails with std::runtime_error naming the byte offset on a command it does
// not know, on a command cut short, or on the command that would make the
// paper longer than MAX_PAPER_DOTS.
Bitmap paperImage(const std::vector<std::uint8_t>& bytes, int widthDots);

}  // namespace kavrol::paper
