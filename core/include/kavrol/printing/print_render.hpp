// A paper document as the complete byte sequence for a printer. The hub and
// the terminal call this same function, so the bytes of a document do not
// depend on who prints it.
#pragma once

#include "kavrol/printing/escpos.hpp"
#include "kavrol/printing/print_spec.hpp"

namespace kavrol {

// Raster mode when the profile's render mode is exactly "raster" (every
// character drawn as dots, independent of code pages); otherwise text mode
// with the printer's own font.
Bytes renderPrint(const PrintSpec& spec, const PrintProfile& profile);

}  // namespace kavrol
