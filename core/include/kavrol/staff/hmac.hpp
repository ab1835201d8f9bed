// HMAC-SHA-256 (RFC 2104) over the core's own SHA-256, so that the page's
// module checks PINs and card verifiers with the same code as native builds,
// without a crypto library.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/events/sha256.hpp"

namespace kavrol {

Sha256Digest hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

// Lower-case hexadecimal of a digest.
std::string hexOf(const Sha256Digest& digest);

// Base64url (or standard base64) text with or without padding; none when the
// text holds anything else.
std::optional<std::vector<std::uint8_t>> base64UrlDecode(std::string_view text);

}  // namespace kavrol
