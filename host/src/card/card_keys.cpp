/*
 * Derives every per-card secret from the two hub keys and checks the text forms in which they
 * arrive. Each derivation is an HMAC-SHA256 under pwdKey of a fixed label followed by the card's
 * UID. Different labels therefore give unrelated key A, key B and NTAG password for the same card.
 * Digests use cardKey instead.
 */
#include "card_keys.hpp"

#include <algorithm>

#include "kavrol/staff/hmac.hpp"

namespace kavrol::host::card {

namespace {

using Mac = Sha256Digest;

Mac labelledMac(const Bytes& key, std::string_view label, const Bytes& uid) {
  // The message is the label's bytes followed directly by the UID bytes, with no separator between
  // them.
  Bytes message(label.begin(), label.end());
  message.insert(message.end(), uid.begin(), uid.end());
  return hmacSha256(key, message);
}

ClassicKey firstSix(const Mac& mac) {
  ClassicKey key{};
  // The first 6 of the 32 MAC bytes form the Classic sector key.
  std::copy_n(mac.begin(), key.size(), key.begin());
  return key;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

ClassicKey classicKeyA(const Bytes& pwdKey, const Bytes& uid) {
  return firstSix(labelledMac(pwdKey, KEY_A_LABEL, uid));
}

ClassicKey classicKeyB(const Bytes& pwdKey, const Bytes& uid) {
  return firstSix(labelledMac(pwdKey, KEY_B_LABEL, uid));
}

NtagSecret ntagSecret(const Bytes& pwdKey, const Bytes& uid) {
  const Mac mac = labelledMac(pwdKey, NTAG_LABEL, uid);
  // One MAC supplies both values: bytes 0 to 3 are the password and bytes 4 to 5 the
  // acknowledgement.
  return NtagSecret{.pwd = {mac[0], mac[1], mac[2], mac[3]}, .pack = {mac[4], mac[5]}};
}

std::string tokenDigest(const Bytes& cardKey, const Token& token) { return hexOf(hmacSha256(cardKey, token)); }

std::optional<std::string> normalizeUid(std::string_view uid) {
  std::string upper(uid);
  // Case is folded before the checks. "04a1b2c3" becomes "04A1B2C3" and passes, while an odd digit
  // count such as "ABCDE" is also accepted.
  std::ranges::transform(upper, upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
  if (upper.size() < 4 || upper.size() > 32) return std::nullopt;
  if (!std::ranges::all_of(upper, [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }))
    return std::nullopt;
  return upper;
}

std::string uidDigest(const Bytes& cardKey, std::string_view normalizedUid) {
  const std::string message = "uid:" + std::string(normalizedUid);
  return hexOf(hmacSha256(cardKey, std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size())));
}

std::optional<Bytes> decodeKey(std::string_view text) {
  auto bytes = base64UrlDecode(text);
  // A decode that yields no bytes is refused, so a key can never be empty.
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

std::optional<Token> decodeToken(std::string_view hex) {
  Token token{};
  if (hex.size() != token.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const int high = hexValue(hex[2 * i]);
    const int low = hexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The high digit comes first: "0f" gives 0x0F.
    token[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return token;
}

}  // namespace kavrol::host::card
