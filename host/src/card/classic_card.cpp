// MIFARE Classic 1K: the token in block 4, the marker in block 5, and sector
// 1's trailer holding the card's own keys. Other sectors are never touched.
#include <algorithm>

#include "card_protocol_detail.hpp"
#include "reader_commands.hpp"

namespace kavrol::host::card::detail {

namespace {

// The key a blank card answers to; a card that still opens with it under slot A has no keys of its
// own yet, and after a write it must no longer open, which verify checks.
constexpr ClassicKey FACTORY_KEY = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t TOKEN_BLOCK = 4;
constexpr std::uint8_t MARKER_BLOCK = 5;
// Blocks 4 to 7 make up sector 1, and block 7 is its trailer; writing it replaces the sector's
// keys and access bytes, so it is written only after the token and marker are in place.
constexpr std::uint8_t TRAILER_BLOCK = 7;
// Data blocks: read with key A or B, write with key B; trailer: written with key B only.
constexpr std::array<std::uint8_t, 4> ACCESS_BYTES = {0x78, 0x77, 0x88, 0x69};
// Tells our cards from others: data readable with our key but without this marker in block 5
// counts as Foreign.
constexpr Block MARKER = {'K', 'A', 'V', 'R', 'O', 'L', 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr Block ZEROS{};

// True when the key opens block 4; a refusal is not an error, a lost card is.
bool opens(CardLink& link, const ClassicKey& key, KeySlot slot) {
  // Only a CommandError counts as a refusal; any other exception, such as a LinkError from a lost
  // card, propagates to the caller.
  try {
    authenticateBlock4(link, key, slot);
    return true;
  } catch (const CommandError&) {
    return false;
  }
}

Block tokenBlock(const Token& token) {
  Block block{};
  std::ranges::copy(token, block.begin());
  return block;
}

// Trailer layout: key A in bytes 0 to 5, the access bytes in 6 to 9, key B in 10 to 15.
Block trailer(const ClassicKey& keyA, const ClassicKey& keyB) {
  Block block{};
  std::ranges::copy(keyA, block.begin());
  std::ranges::copy(ACCESS_BYTES, block.begin() + 6);
  std::ranges::copy(keyB, block.begin() + 10);
  return block;
}

// Undoes a partial write on a card that was blank; best effort.
void wipe(CardLink& link) {
  try {
    link.reconnect();
    // A card the factory key no longer opens, for one because the trailer with its own keys was
    // already written, is left as it is.
    if (!opens(link, FACTORY_KEY, KeySlot::A)) return;
    writeBlock(link, TOKEN_BLOCK, ZEROS);
    writeBlock(link, MARKER_BLOCK, ZEROS);
  } catch (const std::exception&) {
  }
}

WriteOutcome verify(CardLink& link, const Token& token, const ClassicKey& keyA, const ClassicKey& keyB,
                    const Bytes& uid) {
  try {
    // Each check starts from a freshly reset card, so an earlier refused authentication does not
    // affect the next one.
    link.reconnect();
    if (opens(link, FACTORY_KEY, KeySlot::A))
      return failed(WriteCode::VerifyFailed, "himoya yoqilmadi: zavod kaliti ochdi");
    link.reconnect();
    try {
      authenticateBlock4(link, keyA, KeySlot::A);
    } catch (const CommandError& e) {
      return failed(WriteCode::VerifyFailed, std::string("A kalit: ") + e.what());
    }
    // Reading under key A confirms that key A grants reads and that both blocks hold what was
    // written.
    if (readBlock(link, TOKEN_BLOCK) != tokenBlock(token) || readBlock(link, MARKER_BLOCK) != MARKER)
      return failed(WriteCode::VerifyFailed, "o'qilgan token yozilganiga teng emas");
    link.reconnect();
    try {
      // Key B is only authenticated, confirming the trailer stored it; nothing is read or written
      // with it here.
      authenticateBlock4(link, keyB, KeySlot::B);
    } catch (const CommandError& e) {
      return failed(WriteCode::VerifyFailed, std::string("B kalit: ") + e.what());
    }
  } catch (const std::exception& e) {
    return failed(WriteCode::VerifyFailed, e.what());
  }
  return WriteOutcome{.code = WriteCode::Success, .uid = uid, .detail = {}};
}

}  // namespace

ReadOutcome readClassic(CardLink& link, const CardKeys& keys) {
  const Bytes uid = getUid(link);
  // Key A is derived from the password key and this card's UID, so each card has a different key.
  if (opens(link, classicKeyA(keys.pwdKey, uid), KeySlot::A)) {
    const Block token = readBlock(link, TOKEN_BLOCK);
    if (readBlock(link, MARKER_BLOCK) != MARKER) return ReadOutcome{.kind = ReadKind::Foreign};
    Token t{};
    // Only the first t.size() bytes of block 4 form the token; tokenBlock pads the rest with
    // zeros.
    std::copy_n(token.begin(), t.size(), t.begin());
    return ReadOutcome{.kind = ReadKind::Token, .digest = tokenDigest(keys.cardKey, t)};
  }
  link.reconnect();
  if (!opens(link, FACTORY_KEY, KeySlot::A)) return ReadOutcome{.kind = ReadKind::Locked};
  // Blank means both blocks are all zeros; any other data readable under the factory key is
  // Foreign.
  const bool blank = readBlock(link, TOKEN_BLOCK) == ZEROS && readBlock(link, MARKER_BLOCK) == ZEROS;
  return ReadOutcome{.kind = blank ? ReadKind::Blank : ReadKind::Foreign};
}

WriteOutcome writeClassic(CardLink& link, const CardKeys& keys, const WriteRequest& request) {
  const Bytes uid = getUid(link);
  const ClassicKey keyA = classicKeyA(keys.pwdKey, uid);
  const ClassicKey keyB = classicKeyB(keys.pwdKey, uid);
  const Block wanted = tokenBlock(request.token);

  // A card is ours when our key B opens it, which holds only after a trailer written by this code.
  const bool ours = opens(link, keyB, KeySlot::B);
  if (ours && !request.replaceToken) {
    const Block held = readBlock(link, TOKEN_BLOCK);
    // Our card holding a different token refuses the write unless replacement was asked for; the
    // same token is simply written again.
    if (readBlock(link, MARKER_BLOCK) == MARKER && held != wanted) return failed(WriteCode::HasToken);
  }
  if (!ours) {
    link.reconnect();
    // A card that is not ours must still open with the factory key and have zeros in both blocks;
    // otherwise it is refused untouched.
    if (!opens(link, FACTORY_KEY, KeySlot::A)) return failed(WriteCode::NotOurs);
    if (readBlock(link, TOKEN_BLOCK) != ZEROS || readBlock(link, MARKER_BLOCK) != ZEROS)
      return failed(WriteCode::NotOurs);
  }

  try {
    writeBlock(link, TOKEN_BLOCK, wanted);
    writeBlock(link, MARKER_BLOCK, MARKER);
    // Our own card keeps its existing trailer; only a blank card receives one, and last, so a
    // failure before it leaves the card still openable with the factory key.
    if (!ours) writeBlock(link, TRAILER_BLOCK, trailer(keyA, keyB));
  } catch (const std::exception& e) {
    // Only a card that was blank is wiped after a failure; our own card keeps whatever was partly
    // written.
    if (!ours) wipe(link);
    return failed(WriteCode::WriteFailed, e.what());
  }
  return verify(link, request.token, keyA, keyB, uid);
}

}  // namespace kavrol::host::card::detail
