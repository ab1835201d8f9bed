// The card secrets: the two keys the hub hands over, what every card's access
// keys and password are derived from, and the digests that stand for a card's
// token outside the host. Pure functions; nothing here is ever logged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "card_link.hpp"

namespace kavrol::host::card {

using Token = std::array<std::uint8_t, 16>;
using ClassicKey = std::array<std::uint8_t, 6>;

struct CardKeys {
  Bytes cardKey;  // key of the digests
  Bytes pwdKey;   // key of the per-card access keys and passwords
};

// The fixed derivation labels, the same on every terminal: a card written on
// one terminal must open on all.
inline constexpr std::string_view KEY_A_LABEL = "KAVROL-CARD-KEYA";
inline constexpr std::string_view KEY_B_LABEL = "KAVROL-CARD-KEYB";
inline constexpr std::string_view NTAG_LABEL = "KAVROL-NTAG-PWD";

struct NtagSecret {
  std::array<std::uint8_t, 4> pwd;
  std::array<std::uint8_t, 2> pack;
};

ClassicKey classicKeyA(const Bytes& pwdKey, const Bytes& uid);
ClassicKey classicKeyB(const Bytes& pwdKey, const Bytes& uid);
NtagSecret ntagSecret(const Bytes& pwdKey, const Bytes& uid);

// Lowercase hexadecimal HMAC-SHA256 of the token under `card_key`.
std::string tokenDigest(const Bytes& cardKey, const Token& token);
// An identifier read by a keyboard-wedge reader, in upper case; nullopt when
// it is not 4 to 32 hexadecimal digits.
std::optional<std::string> normalizeUid(std::string_view uid);
// The digest that stands for such a card: "uid:" and the normalized identifier.
std::string uidDigest(const Bytes& cardKey, std::string_view normalizedUid);

// Base64 read leniently: trailing "=" ignored, the standard and the URL-safe
// alphabets both accepted. Nullopt on any other character, on a length no
// encoder produces (one character past a group of four), or an empty result.
std::optional<Bytes> decodeKey(std::string_view text);
// Exactly 32 hexadecimal digits.
std::optional<Token> decodeToken(std::string_view hex);

}  // namespace kavrol::host::card
