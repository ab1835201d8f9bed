// The commands a contactless storage-card reader understands (its FF ...
// pseudo-commands), and the NTAG commands carried through to the tag, with the
// rules that turn each reply into data or a failure. A failure's text never
// holds the bytes that were sent.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "card_keys.hpp"
#include "card_link.hpp"

namespace kavrol::host::card {

using Block = std::array<std::uint8_t, 16>;
using Page = std::array<std::uint8_t, 4>;

// The card or the reader answered, but not with success.
class CommandError : public std::runtime_error {
 public:
  enum class Kind {
    Refused,    // a status word other than 90 00 (a wrong key, for one)
    Nak,        // the tag refused the command (a wrong password, a protected page)
    Malformed,  // a reply of the wrong shape or length
  };
  CommandError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

enum class KeySlot : std::uint8_t { A = 0x60, B = 0x61 };

Bytes getUid(CardLink& link);
// Loads the key into the reader and authenticates block 4 with it.
void authenticateBlock4(CardLink& link, const ClassicKey& key, KeySlot slot);
Block readBlock(CardLink& link, std::uint8_t block);
void writeBlock(CardLink& link, std::uint8_t block, const Block& data);

// NTAG commands, through the reader's pass-through.
Bytes ntagGetVersion(CardLink& link);
Block ntagRead(CardLink& link, std::uint8_t page);  // four pages from `page`
void ntagWrite(CardLink& link, std::uint8_t page, const Page& data);
void ntagPwdAuth(CardLink& link, const std::array<std::uint8_t, 4>& pwd);

}  // namespace kavrol::host::card
