// SHA-256 (FIPS 180-4). The core computes it itself so that the native build
// and the WebAssembly build of the page derive name-based identifiers from the
// same code, bit for bit, without a crypto library in the page's module.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kavrol {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> data);

// The digest of the bytes of a text as they are (UTF-8 for our texts).
Sha256Digest sha256(std::string_view text);

}  // namespace kavrol
