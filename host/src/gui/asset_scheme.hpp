// Serves the embedded page under the application's own scheme.
#pragma once

#include <webkit2/webkit2.h>

namespace kavrol::host {

// Registers the scheme on `context` as secure and CORS-enabled.
void registerAssetScheme(WebKitWebContext* context);

}  // namespace kavrol::host
