/*
 * Reads minisign public keys and verifies minisign signatures with libsodium. Both entry points
 * accept raw text or its base64, split it into lines and decode base64 lines. A key's second line
 * holds a two-byte algorithm, an 8-byte key id and a 32-byte Ed25519 key. A signature's second
 * line holds the algorithm, the key id and a 64-byte signature; its third line holds the trusted
 * comment, and its fourth a signature over the first signature plus that comment.
 */
#include "minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "../failure.hpp"

namespace kavrol::host {

namespace {

constexpr std::string_view UNTRUSTED = "untrusted comment: ";
constexpr std::string_view TRUSTED = "trusted comment: ";
// Signature algorithms: Ed25519 over the data, or over its BLAKE2b-512 hash.
constexpr std::string_view PLAIN = "Ed";
constexpr std::string_view HASHED = "ED";

void needSodium() {
  // sodium_init returns 1 when already initialised, so only a negative result is a failure.
  if (sodium_init() < 0) throw Failure("imzo tekshiruvchisi ishga tushmadi");
}

std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text) {
  if (text.empty()) return std::nullopt;  // nothing here is ever empty
  // Decoding only shrinks, so the input length bounds the output; end must reach the input's end,
  // so trailing non-base64 characters are refused.
  std::vector<std::uint8_t> bytes(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Splits on newlines and drops one trailing carriage return per line, with no empty final line:
// "a\r\nb\n" gives ["a", "b"], while inner empty lines stay.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A text given either as it is (starting with its untrusted comment) or in base64.
std::string plainText(std::string_view text, const char* unreadable) {
  if (text.starts_with(UNTRUSTED)) return std::string(text);
  const auto decoded = fromBase64(text);
  if (!decoded) throw Failure(unreadable);
  std::string plain(decoded->begin(), decoded->end());
  // A decoded text must also open with the untrusted comment, so arbitrary base64 is refused.
  if (!plain.starts_with(UNTRUSTED)) throw Failure(unreadable);
  return plain;
}

}  // namespace

MinisignKey readMinisignKey(std::string_view text) {
  constexpr const char* UNREADABLE = "yangilash kaliti o'qilmadi";
  needSodium();
  const std::string plain = plainText(text, UNREADABLE);
  const auto lines = linesOf(plain);
  if (lines.size() < 2) throw Failure(UNREADABLE);
  const auto bytes = fromBase64(lines[1]);
  // A key must decode to exactly 42 bytes, and only the plain Ed algorithm is accepted for it.
  if (!bytes || bytes->size() != 2 + 8 + 32 ||
      std::string_view(reinterpret_cast<const char*>(bytes->data()), 2) != PLAIN) {
    throw Failure(UNREADABLE);
  }
  MinisignKey key;
  std::copy_n(bytes->begin() + 2, 8, key.keyId.begin());
  std::copy_n(bytes->begin() + 10, 32, key.publicKey.begin());
  return key;
}

std::string verifyMinisign(const MinisignKey& key, std::string_view signature, std::span<const std::uint8_t> data) {
  constexpr const char* UNREADABLE = "imzo o'qilmadi";
  needSodium();
  const std::string plain = plainText(signature, UNREADABLE);
  const auto lines = linesOf(plain);
  if (lines.size() < 4 || !lines[2].starts_with(TRUSTED)) throw Failure(UNREADABLE);
  const auto sig = fromBase64(lines[1]);
  const auto globalSig = fromBase64(lines[3]);
  if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES || !globalSig || globalSig->size() != crypto_sign_BYTES) {
    throw Failure(UNREADABLE);
  }
  const std::string_view algorithm(reinterpret_cast<const char*>(sig->data()), 2);
  if (algorithm != PLAIN && algorithm != HASHED) throw Failure(UNREADABLE);
  // The key id is compared before any cryptography, so a signature from another key gets its own
  // message.
  if (!std::equal(key.keyId.begin(), key.keyId.end(), sig->begin() + 2)) {
    throw Failure("imzo boshqa kalit bilan qo'yilgan");
  }
  const std::uint8_t* signatureBytes = sig->data() + 10;

  std::vector<std::uint8_t> message;
  if (algorithm == HASHED) {
    // The prehashed form verifies against the unkeyed 64-byte BLAKE2b hash of the data rather than
    // the data itself.
    message.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash(message.data(), message.size(), data.data(), data.size(), nullptr, 0);
  } else {
    message.assign(data.begin(), data.end());
  }
  if (crypto_sign_verify_detached(signatureBytes, message.data(), message.size(), key.publicKey.data()) != 0) {
    throw Failure("imzo mos kelmadi");
  }

  // The trusted comment is signed together with the signature itself.
  const std::string_view comment = lines[2].substr(TRUSTED.size());
  std::vector<std::uint8_t> global(signatureBytes, signatureBytes + crypto_sign_BYTES);
  global.insert(global.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(globalSig->data(), global.data(), global.size(), key.publicKey.data()) != 0) {
    throw Failure("imzo izohi mos kelmadi");
  }
  // The caller compares the returned comment, for example against bundleComment.
  return std::string(comment);
}

}  // namespace kavrol::host
