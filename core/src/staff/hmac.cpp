/*
 * Computes HMAC-SHA-256 on top of the sha256 primitive, renders digests as lowercase hex, and
 * decodes base64 text in either the URL-safe or the standard alphabet. Decoding strips trailing
 * padding, fails on characters outside both alphabets, and returns nullopt instead of throwing.
 */
#include "kavrol/staff/hmac.hpp"

#include <array>

namespace kavrol {

namespace {

// SHA-256 works in 64-byte blocks, and HMAC pads or hashes the key to this size.
constexpr std::size_t BLOCK = 64;

// '-' and '+' both mean 62, and '_' and '/' both mean 63, so URL-safe and standard text decode
// alike.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-' || c == '+') return 62;
  if (c == '_' || c == '/') return 63;
  return -1;
}

}  // namespace

Sha256Digest hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
  std::array<std::uint8_t, BLOCK> block{};
  // A key longer than a block is replaced by its 32-byte hash. Shorter keys are zero-padded
  // because block starts zeroed.
  if (key.size() > BLOCK) {
    const Sha256Digest hashed = sha256(key);
    std::copy(hashed.begin(), hashed.end(), block.begin());
  } else {
    std::copy(key.begin(), key.end(), block.begin());
  }
  std::vector<std::uint8_t> inner(BLOCK + message.size());
  for (std::size_t i = 0; i < BLOCK; ++i) inner[i] = block[i] ^ 0x36;
  std::copy(message.begin(), message.end(), inner.begin() + BLOCK);
  const Sha256Digest innerHash = sha256(inner);
  std::array<std::uint8_t, BLOCK + 32> outer{};
  for (std::size_t i = 0; i < BLOCK; ++i) outer[i] = block[i] ^ 0x5c;
  std::copy(innerHash.begin(), innerHash.end(), outer.begin() + BLOCK);
  return sha256(outer);
}

std::string hexOf(const Sha256Digest& digest) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (const std::uint8_t b : digest) {
    out.push_back(HEX[b >> 4]);
    out.push_back(HEX[b & 15]);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64UrlDecode(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // A remainder of 1 leaves only 6 bits, which is too few for a byte; remainders 2 and 3 carry 1
  // or 2 bytes.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const int v = sextet(c);
    if (v < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // Emits a byte whenever 8 bits are waiting. Two characters give 12 bits, so one byte comes out
    // and 4 bits are left; final leftovers are dropped. The mask keeps old bits shifted into
    // buffer's upper part out of the byte.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
    }
  }
  return out;
}

}  // namespace kavrol
