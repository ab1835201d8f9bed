/*
 * Chooses raster output when the profile's render mode is exactly "raster", and otherwise builds
 * ESC/POS bytes from the whole profile.
 */
#include "kavrol/printing/print_render.hpp"

#include "kavrol/printing/print_layout.hpp"
#include "kavrol/printing/raster.hpp"

namespace kavrol {

Bytes renderPrint(const PrintSpec& spec, const PrintProfile& profile) {
  if (profile.renderMode == "raster") return renderRaster(spec, columnsFor(profile.widthMm));
  return renderEscPos(spec, profile);
}

}  // namespace kavrol
