// Small text helpers shared by the host's modules (UTF-8 and trimming are
// the core's: kavrol/text/utf8.hpp, kavrol/text/trim.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavrol::host {

// A signed decimal integer with an optional sign and nothing else.
std::optional<std::int64_t> parseInt64(std::string_view text);
// Two lowercase hexadecimal digits per byte, in byte order.
std::string toHex(std::span<const std::uint8_t> bytes);

}  // namespace kavrol::host
