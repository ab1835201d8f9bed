// Checking minisign signatures with libsodium: the public key compiled into the
// program and the signature a release publishes for each bundle.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kavrol::host {

struct MinisignKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> publicKey{};
};

// Reads a public key from its two-line text (an untrusted comment, then the
// key line) or from that text in base64, as the build setting holds it.
// Throws Failure.
MinisignKey readMinisignKey(std::string_view text);

// Checks `signature` (the whole text of a .minisig file, or that text in
// base64, as a release manifest holds it) over `data` with `key`, the trusted
// comment included. Answers the trusted comment; throws Failure when the
// signature is unreadable, made with another key, or does not match.
std::string verifyMinisign(const MinisignKey& key, std::string_view signature, std::span<const std::uint8_t> data);

}  // namespace kavrol::host
