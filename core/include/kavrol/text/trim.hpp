// Trimming text the way the page's text fields do (JavaScript's trim): white
// space at both ends goes, including the Unicode spaces (no-break space,
// ideographic space, line separators, the byte-order mark). The one trim of
// the core and the host.
#pragma once

#include <string_view>

namespace kavrol {

std::string_view trimText(std::string_view text);

}  // namespace kavrol
