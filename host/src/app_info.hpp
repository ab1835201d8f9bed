// The program's identity, fixed at build time.
#pragma once

#include <string_view>

namespace kavrol::host {

inline constexpr std::string_view PRODUCT_NAME = "Kavrol POS";       // window title, message box caption
inline constexpr std::string_view APP_IDENTIFIER = "uz.kavrol.pos";  // names the per-user data folders
inline constexpr std::string_view APP_VERSION = KAVROL_VERSION;

}  // namespace kavrol::host
