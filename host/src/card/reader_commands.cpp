/*
 * Turns reader pseudo-APDUs (class FF) and NTAG commands passed through the reader into typed
 * results. Every reply is checked by the same helpers: a status word other than 90 00 becomes
 * Refused, a tag NAK becomes Nak, and a wrong shape or length becomes Malformed. Callers tell a
 * refusal apart from a lost link by these kinds. The error texts carry only status bytes and
 * lengths.
 */
#include "reader_commands.hpp"

#include <algorithm>
#include <cstdio>

namespace kavrol::host::card {

namespace {

using Kind = CommandError::Kind;

bool endsWithSuccess(const Bytes& reply) {
  return reply.size() >= 2 && reply[reply.size() - 2] == 0x90 && reply[reply.size() - 1] == 0x00;
}

std::string hexByte(std::uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// A command answered only by a status word succeeds on exactly 90 00.
void expectStatusOnly(const Bytes& reply) {
  // A status-only reply must be exactly two bytes; data in front of 90 00 is rejected too.
  if (reply.size() == 2 && endsWithSuccess(reply)) return;
  if (reply.size() < 2) throw CommandError(Kind::Refused, "javob qisqa");
  throw CommandError(Kind::Refused, "SW1 " + hexByte(reply[0]));
}

// Data followed by 90 00; the status word is stripped.
Bytes expectData(const Bytes& reply) {
  if (!endsWithSuccess(reply)) {
    if (reply.size() < 2) throw CommandError(Kind::Refused, "javob qisqa");
    // Only SW1 is reported, for example "SW1 63" for the reply 63 00.
    throw CommandError(Kind::Refused, "SW1 " + hexByte(reply[reply.size() - 2]));
  }
  return Bytes(reply.begin(), reply.end() - 2);
}

Bytes passThrough(CardLink& link, const Bytes& tagCommand) {
  // Lc counts D4 42 plus the tag command: a READ {30, 04} gives Lc 4 and a 9-byte command.
  Bytes command{0xFF, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(2 + tagCommand.size()), 0xD4, 0x42};
  command.insert(command.end(), tagCommand.begin(), tagCommand.end());
  const Bytes reply = link.transmit(command);
  // The expected reply is D5 43, a tag status byte, the tag data, then 90 00, so at least 5 bytes.
  if (reply.size() < 5 || reply[0] != 0xD5 || reply[1] != 0x43 || !endsWithSuccess(reply)) {
    throw CommandError(Kind::Malformed, "kutilmagan javob (" + std::to_string(reply.size()) + " bayt)");
  }
  // A nonzero tag status is a Nak; callers treat it as a refusal rather than a failure.
  if (reply[2] != 0x00) throw CommandError(Kind::Nak, "NAK " + hexByte(reply[2]));
  // The 3 header bytes and the 2 status bytes are stripped, leaving only what the tag sent.
  return Bytes(reply.begin() + 3, reply.end() - 2);
}

}  // namespace

Bytes getUid(CardLink& link) {
  const Bytes command{0xFF, 0xCA, 0x00, 0x00, 0x00};
  const Bytes reply = link.transmit(command);
  // At least one UID byte must come before 90 00.
  if (reply.size() < 3 || !endsWithSuccess(reply)) throw CommandError(Kind::Refused, "UID olinmadi");
  return Bytes(reply.begin(), reply.end() - 2);
}

void authenticateBlock4(CardLink& link, const ClassicKey& key, KeySlot slot) {
  Bytes load{0xFF, 0x82, 0x00, 0x00, 0x06};
  load.insert(load.end(), key.begin(), key.end());
  expectStatusOnly(link.transmit(load));
  // Authenticates block 4 with the key type from the slot (0x60 or 0x61), using key location 0,
  // where the load above put the key.
  const Bytes authenticate{0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x04, static_cast<std::uint8_t>(slot), 0x00};
  expectStatusOnly(link.transmit(authenticate));
}

Block readBlock(CardLink& link, std::uint8_t block) {
  const Bytes command{0xFF, 0xB0, 0x00, block, 0x10};
  const Bytes data = expectData(link.transmit(command));
  Block out{};
  // A READ must return exactly 16 bytes.
  if (data.size() != out.size()) throw CommandError(Kind::Malformed, "READ uzunligi");
  std::ranges::copy(data, out.begin());
  return out;
}

void writeBlock(CardLink& link, std::uint8_t block, const Block& data) {
  Bytes command{0xFF, 0xD6, 0x00, block, 0x10};
  command.insert(command.end(), data.begin(), data.end());
  expectStatusOnly(link.transmit(command));
}

Bytes ntagGetVersion(CardLink& link) {
  Bytes version = passThrough(link, {0x60});
  // The reply must be exactly 8 bytes, because callers index bytes 1, 2 and 6 without further
  // checks.
  if (version.size() != 8) throw CommandError(Kind::Malformed, "GET_VERSION uzunligi");
  return version;
}

Block ntagRead(CardLink& link, std::uint8_t page) {
  const Bytes data = passThrough(link, {0x30, page});
  Block out{};
  if (data.size() != out.size()) throw CommandError(Kind::Malformed, "READ uzunligi");
  std::ranges::copy(data, out.begin());
  return out;
}

void ntagWrite(CardLink& link, std::uint8_t page, const Page& data) {
  // The tag's answer is discarded; the write fails only on a NAK or a reply of the wrong shape.
  passThrough(link, {0xA2, page, data[0], data[1], data[2], data[3]});
}

void ntagPwdAuth(CardLink& link, const std::array<std::uint8_t, 4>& pwd) {
  // The 2-byte PACK is only counted, never compared with the expected acknowledge.
  if (passThrough(link, {0x1B, pwd[0], pwd[1], pwd[2], pwd[3]}).size() != 2) {
    throw CommandError(Kind::Malformed, "PACK uzunligi");
  }
}

}  // namespace kavrol::host::card
