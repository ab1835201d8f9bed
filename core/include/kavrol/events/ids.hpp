// Identifiers. Everything made on the terminal gets a UUID version 7 (time in
// the first 48 bits, the rest random); identifiers that the terminal and the
// hub must derive independently are name-based, from SHA-256.
//
// Both are written as 36 characters: lowercase hexadecimal in groups
// 8-4-4-4-12. A version 7 identifier carries no counter, so two made in the same
// millisecond compare in random order: nothing may be sorted by identifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kavrol {

// Fills the span with bytes from a cryptographic random source. The core has
// none of its own: the host passes OpenSSL's RAND_bytes, the page
// crypto.getRandomValues.
using RandomSource = std::function<void(std::span<std::uint8_t>)>;

// Random bytes drawn for one version 7 identifier (bytes 6 to 15; the version
// and variant bits are then written over them).
inline constexpr std::size_t UUIDV7_RANDOM_BYTES = 10;

// First time in ms that no longer fits the 48-bit time field.
inline constexpr std::int64_t UUIDV7_TIME_END = std::int64_t(1) << 48;

namespace ids_text {
inline constexpr const char* TIME_OUT_OF_RANGE = "uuidv7: time outside 0..2^48-1 ms";
inline constexpr const char* NO_RANDOM_SOURCE = "uuidv7: no random source";
}  // namespace ids_text

// UUID version 7 of the time in whole ms since 1970 (RFC 9562 layout), with
// fresh random bits from `random`. Throws RuleError for a time outside
// 0 ≤ timeMs < UUIDV7_TIME_END or an empty source.
std::string uuidv7(std::int64_t timeMs, const RandomSource& random);

// A fresh key that lets the hub recognise a repeated delivery of one action.
std::string idempotencyKey(std::int64_t nowMs, const RandomSource& random);

// The name-based identifier shared with the hub: the first 16 bytes of the
// SHA-256 of the name's UTF-8 bytes, with byte 6 = (byte 6 AND 0x0F) OR 0x80 and
// byte 8 = (byte 8 AND 0x3F) OR 0x80, so its version digit reads 8.
std::string uuidFromName(std::string_view name);

}  // namespace kavrol
