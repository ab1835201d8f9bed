// The application's own URL scheme: the page and its files are served under
// it, and only pages of this origin may use the command bridge.
#pragma once

#include <string>
#include <string_view>

#include "kavrol/boundary/json.hpp"

namespace kavrol::host {

inline constexpr std::string_view APP_SCHEME = "kavrol";
inline constexpr std::string_view APP_ORIGIN = "kavrol://pos";
inline constexpr std::string_view APP_START_URL = "kavrol://pos/";
// The name under which the page reaches the bridge:
// window.webkit.messageHandlers.kavrol.postMessage({cmd, args}).
inline constexpr std::string_view BRIDGE_HANDLER = "kavrol";
// The page-side function that receives host events.
inline constexpr std::string_view HOST_EVENT_DISPATCHER = "__kavrolHostEvent";

// True for URLs of our own origin ("kavrol://pos" and anything under "kavrol://pos/").
bool isAppOrigin(std::string_view uri);

// The script that hands a host event to the page's dispatcher, when the page
// has installed one.
std::string hostEventScript(std::string_view name, const Json& payload);

}  // namespace kavrol::host
