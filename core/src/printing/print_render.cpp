#include "kavrol/print_render.hpp"

#include "kavrol/print_layout.hpp"
#include "kavrol/raster.hpp"

namespace kavrol {

Bytes renderPrint(const PrintSpec& spec, const PrintProfile& profile) {
  if (profile.renderMode == "raster") return renderRaster(spec, columnsFor(profile.widthMm));
  return renderEscPos(spec, profile);
}

}  // namespace kavrol
