/*
 * Makes text UUIDs in two ways: version 7 from a millisecond time and caller-supplied random
 * bytes, and version 8 from the first 16 bytes of the SHA-256 of a name, so the same name always
 * gives the same id. Both ways fill 16 bytes, stamp the version and variant bits, and format the
 * result as lowercase 8-4-4-4-12 hex.
 */
#include "kavrol/events/ids.hpp"

#include <algorithm>
#include <array>

#include "kavrol/events/sha256.hpp"
#include "kavrol/money/money.hpp"

namespace kavrol {

namespace {

using UuidBytes = std::array<std::uint8_t, 16>;

std::string formatUuid(const UuidBytes& bytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 produce the 8-4-4-4-12 grouping, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += HEX[bytes[i] >> 4];
    text += HEX[bytes[i] & 0x0F];
  }
  return text;
}

// Writes the version into the high nibble of byte 6 and the variant 10 into the
// top bits of byte 8.
void stampLayout(UuidBytes& bytes, std::uint8_t version) {
  // Example: version 7 turns a byte 6 of 0xAB into 0x7B, and a byte 8 of 0xFF becomes 0xBF.
  bytes[6] = std::uint8_t((bytes[6] & 0x0F) | (version << 4));
  bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);
}

}  // namespace

std::string uuidv7(std::int64_t timeMs, const RandomSource& random) {
  // The time must fit in the 48 bits the layout gives it.
  if (timeMs < 0 || timeMs >= UUIDV7_TIME_END) throw RuleError(ids_text::TIME_OUT_OF_RANGE);
  if (!random) throw RuleError(ids_text::NO_RANDOM_SOURCE);
  UuidBytes bytes{};
  // Writes the time big-endian into bytes 0 to 5, most significant byte first.
  for (int i = 0; i < 6; ++i) bytes[i] = std::uint8_t(timeMs >> (8 * (5 - i)));
  // Fills UUIDV7_RANDOM_BYTES starting at byte 6; stampLayout then overwrites the version and
  // variant bits within them.
  random(std::span(bytes).subspan(6, UUIDV7_RANDOM_BYTES));
  stampLayout(bytes, 7);
  return formatUuid(bytes);
}

// Works exactly like uuidv7, so each key also consumes random bytes from the source.
std::string idempotencyKey(std::int64_t nowMs, const RandomSource& random) { return uuidv7(nowMs, random); }

std::string uuidFromName(std::string_view name) {
  const Sha256Digest digest = sha256(name);
  UuidBytes bytes;
  // Only the first 16 of the digest's 32 bytes are used.
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  stampLayout(bytes, 8);
  return formatUuid(bytes);
}

}  // namespace kavrol
