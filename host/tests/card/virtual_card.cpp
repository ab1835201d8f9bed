/*
 * Emulates a reader and the card lying on it. transmit logs each command, applies injected removal
 * and failure, answers the FF CA UID query itself, and sends D4 42 pass-through frames to the NTAG
 * logic and other FF commands to the Classic logic. Classic state is the loaded key plus the
 * sector authenticated and with which key, and block access is decoded from that sector's trailer.
 * NTAG state is password authentication and a halt after any NAK. reset clears both, and
 * EmulatedLink calls it on every new connection. Memory is one flat byte vector, seen as 16-byte
 * blocks or 4-byte pages.
 */
#include "virtual_card.hpp"

#include <algorithm>

namespace kavrol::host::card::test {

namespace {

// Two-byte status words, appended after any reply data; 90 00 is the ISO 7816 success word.
const Bytes OK = {0x90, 0x00};
const Bytes WRONG_KEY = {0x63, 0x00};
const Bytes DENIED = {0x69, 0x82};
const Bytes UNKNOWN = {0x6A, 0x81};
// The reader's pass-through: D5 43, the status (00 or a tag error), the reply.
const Bytes TAG_NAK = {0xD5, 0x43, 0x01, 0x90, 0x00};

// NTAG pages are 4 bytes and Classic blocks 16 bytes, both offsets into the same memory_.
constexpr std::size_t PAGE = 4;
constexpr std::size_t BLOCK = 16;

// Total pages per NTAG type; configPage is four below it, so for example page 131 on an Ntag215.
std::size_t ntagPages(CardType type) {
  switch (type) {
    case CardType::Ntag213: return 45;
    case CardType::Ntag215: return 135;
    case CardType::Ntag216: return 231;
    default: return 0;
  }
}

// The size byte placed in the GET_VERSION reply; the default branch covers Ntag216.
std::uint8_t ntagSize(CardType type) {
  switch (type) {
    case CardType::Ntag213: return 0x0F;
    case CardType::Ntag215: return 0x11;
    default: return 0x13;
  }
}

Bytes withOk(Bytes data) {
  data.insert(data.end(), OK.begin(), OK.end());
  return data;
}

// The pass-through success form: D5 43 00, the tag's data, then 90 00.
Bytes tagReply(const Bytes& data) {
  Bytes reply{0xD5, 0x43, 0x00};
  reply.insert(reply.end(), data.begin(), data.end());
  return withOk(reply);
}

// The C1 C2 C3 access bits of block `index` (0..3) of a sector trailer.
int accessBits(const std::uint8_t* trailer, int index) {
  const int c1 = (trailer[7] >> (4 + index)) & 1;
  const int c2 = (trailer[8] >> index) & 1;
  const int c3 = (trailer[8] >> (4 + index)) & 1;
  return c1 << 2 | c2 << 1 | c3;
}

}  // namespace

const char* cardTypeName(CardType type) {
  switch (type) {
    case CardType::Classic1K: return "classic1k";
    case CardType::Classic4K: return "classic4k";
    case CardType::Ntag213: return "ntag213";
    case CardType::Ntag215: return "ntag215";
    case CardType::Ntag216: return "ntag216";
  }
  // Reached only for a value outside the enum.
  return "?";
}

// nullopt for any name that cardTypeName does not produce.
std::optional<CardType> cardTypeFromName(const std::string& name) {
  for (CardType t :
       {CardType::Classic1K, CardType::Classic4K, CardType::Ntag213, CardType::Ntag215, CardType::Ntag216}) {
    if (name == cardTypeName(t)) return t;
  }
  return std::nullopt;
}

VirtualCard::VirtualCard(CardType type, Bytes uid) : type_(type), uid_(std::move(uid)) {
  if (isClassic()) {
    // Only the small sectors: blocks 0..127 (the 4K's large sectors are never reached).
    const std::size_t blocks = type == CardType::Classic1K ? 64 : 128;
    // Data starts zeroed; the UID occupies the start of block 0.
    memory_.assign(blocks * BLOCK, 0x00);
    std::copy(uid_.begin(), uid_.end(), memory_.begin());
    // Every fourth block from 3 is a trailer: key A FF.., access bytes FF 07 80 69, key B FF...
    // Because these bits make key B readable, classicMay lets key B open nothing; only key A may
    // rewrite the trailer.
    for (std::size_t trailer = 3; trailer < blocks; trailer += 4) {
      setBlock(trailer,
               {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    }
    return;
  }
  memory_.assign(ntagPages(type) * PAGE, 0x00);
  std::copy(uid_.begin(), uid_.begin() + std::min<std::size_t>(uid_.size(), 8), memory_.begin());
  // The third byte is the user size in 8-byte units, computed from the page count: 135*4/8 = 67
  // for an Ntag215.
  setPage(3, {0xE1, 0x10, static_cast<std::uint8_t>(ntagPages(type) * PAGE / 8), 0x00});
  const std::size_t cfg0 = configPage();
  // Byte 3 of CFG0 is read as AUTH0. At 0xFF it lies beyond every page, so no page needs the
  // password.
  setPage(cfg0, {0x04, 0x00, 0x00, 0xFF});
  // Bit 7 of this page's first byte is the read-protect flag, left clear here.
  setPage(cfg0 + 1, {0x00, 0x05, 0x00, 0x00});
  // The password page, FF FF FF FF; the PACK page after it keeps its zeroes.
  setPage(cfg0 + 2, {0xFF, 0xFF, 0xFF, 0xFF});
}

std::size_t VirtualCard::configPage() const { return ntagPages(type_) - 4; }

Bytes VirtualCard::atr() const {
  std::uint8_t name = 0x03;  // a tag that is not a Classic
  if (type_ == CardType::Classic1K) name = 0x01;
  if (type_ == CardType::Classic4K) name = 0x02;
  // The byte before the four zeroes marks Classic 1K, Classic 4K or another tag.
  Bytes atr = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
               0x03, 0x06, 0x03, 0x00, name, 0x00, 0x00, 0x00, 0x00};
  std::uint8_t check = 0;
  // The last byte is the XOR of every byte after the first.
  for (std::size_t i = 1; i < atr.size(); ++i) check ^= atr[i];
  atr.push_back(check);
  return atr;
}

std::array<std::uint8_t, 16> VirtualCard::block(std::size_t index) const {
  std::array<std::uint8_t, 16> out{};
  std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(index * BLOCK), BLOCK, out.begin());
  return out;
}

std::array<std::uint8_t, 4> VirtualCard::page(std::size_t index) const {
  std::array<std::uint8_t, 4> out{};
  std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(index * PAGE), PAGE, out.begin());
  return out;
}

void VirtualCard::setBlock(std::size_t index, const std::array<std::uint8_t, 16>& data) {
  std::ranges::copy(data, memory_.begin() + static_cast<std::ptrdiff_t>(index * BLOCK));
}

void VirtualCard::setPage(std::size_t index, const std::array<std::uint8_t, 4>& data) {
  std::ranges::copy(data, memory_.begin() + static_cast<std::ptrdiff_t>(index * PAGE));
}

// Leaves the loaded key, the removal and the fault counters in place, so a removed card stays
// removed across reconnects.
void VirtualCard::reset() {
  authSector_.reset();
  pwdAuthenticated_ = false;
  halted_ = false;
}

std::optional<Bytes> VirtualCard::transmit(const Bytes& command) {
  // Logged before anything else, so refused and post-removal commands also count toward failAt_
  // and removeAt_.
  commands_.push_back(command);
  // Removal is sticky: once reached, every later command returns nullopt.
  if (removeAt_ != 0 && commands_.size() >= removeAt_) removed_ = true;
  if (removed_) return std::nullopt;
  // The pass-through header is FF 00 P1 P2 Lc D4 42.
  const bool passThrough =
      command.size() >= 7 && command[0] == 0xFF && command[1] == 0x00 && command[5] == 0xD4 && command[6] == 0x42;
  // An injected failure comes before every other answer, the UID query included, and takes the
  // form the reader would give for that kind of command.
  if (commands_.size() == failAt_) return passThrough ? TAG_NAK : WRONG_KEY;
  if (command.size() == 5 && command[0] == 0xFF && command[1] == 0xCA) return withOk(uid_);
  if (passThrough) {
    // Lc must equal the bytes after the 5-byte header.
    if (command[4] != command.size() - 5) return UNKNOWN;
    // Drops the 7-byte header so the tag logic sees only the tag command.
    return answerTag(Bytes(command.begin() + 7, command.end()));
  }
  if (isClassic()) return answerClassic(command);
  return UNKNOWN;
}

// Nothing is allowed unless the last authentication was to this block's sector.
bool VirtualCard::classicMay(std::size_t block, bool write) const {
  const std::size_t sector = block / 4;
  if (authSector_ != sector) return false;
  const std::uint8_t* trailer = &memory_[(sector * 4 + 3) * BLOCK];
  const int bits = accessBits(trailer, static_cast<int>(block % 4));
  // Key B that can be read out is no key: it opens nothing.
  const int trailerBits = accessBits(trailer, 3);
  // These three trailer codes are treated as leaving key B readable.
  const bool keyBReadable = trailerBits == 0b000 || trailerBits == 0b010 || trailerBits == 0b001;
  if (authWithB_ && keyBReadable) return false;
  if (block % 4 == 3) {
    // The whole trailer is written at once: keys and access bits.
    if (!write) return false;
    // The trailer is never read. It is written with key A under 001, or with key B under 011.
    return (bits == 0b001 && !authWithB_) || (bits == 0b011 && authWithB_);
  }
  // Data blocks: 000 allows everything, 010/001 reading, 100/110 reading plus writing with key B,
  // 011 key B for both, and 101 reading with key B.
  switch (bits) {
    case 0b000: return true;
    case 0b010:
    case 0b001: return !write;
    case 0b100:
    case 0b110: return !write || authWithB_;
    case 0b011: return authWithB_;
    case 0b101: return !write && authWithB_;
    default: return false;
  }
}

Bytes VirtualCard::answerClassic(const Bytes& c) {
  if (c.size() < 5 || c[0] != 0xFF) return UNKNOWN;
  const std::size_t blocks = memory_.size() / BLOCK;
  switch (c[1]) {
    case 0x82:  // load key into slot 0
      // The key stays loaded until the next load; reset does not clear it.
      if (c.size() != 11 || c[4] != 6) return UNKNOWN;
      std::copy_n(c.begin() + 5, 6, loadedKey_.begin());
      return OK;
    case 0x86: {  // general authenticate
      // The command is FF 86 00 00 05 01 00, then the block, 60 or 61 for key A or B, then 00.
      if (c.size() != 10 || c[4] != 5 || c[5] != 0x01) return UNKNOWN;
      const std::size_t block = c[7];
      if (block >= blocks || (c[8] != 0x60 && c[8] != 0x61) || c[9] != 0x00) return UNKNOWN;
      const bool keyB = c[8] == 0x61;
      const std::size_t sector = block / 4;
      const std::uint8_t* trailer = &memory_[(sector * 4 + 3) * BLOCK];
      // Cleared before the comparison, so a failed authentication also drops the earlier one.
      authSector_.reset();
      // Key A is trailer bytes 0..5 and key B bytes 10..15.
      if (!std::equal(loadedKey_.begin(), loadedKey_.end(), trailer + (keyB ? 10 : 0))) return WRONG_KEY;
      authSector_ = sector;
      authWithB_ = keyB;
      return OK;
    }
    case 0xB0: {  // read binary
      const std::size_t block = c[3];
      if (c.size() != 5 || c[4] != 16 || block >= blocks) return UNKNOWN;
      if (!classicMay(block, false)) return DENIED;
      const auto data = this->block(block);
      return withOk(Bytes(data.begin(), data.end()));
    }
    case 0xD6: {  // update binary
      const std::size_t block = c[3];
      // Block 0, holding the UID, is never writable.
      if (c.size() != 21 || c[4] != 16 || block >= blocks || block == 0) return UNKNOWN;
      if (!classicMay(block, true)) return DENIED;
      std::array<std::uint8_t, 16> data{};
      std::copy_n(c.begin() + 5, 16, data.begin());
      setBlock(block, data);
      return OK;
    }
    default: return UNKNOWN;
  }
}

Bytes VirtualCard::answerTag(const Bytes& tagCommand) {
  if (isClassic() || tagCommand.empty()) return TAG_NAK;
  // A refused command sends the tag back to idle: nothing more until a reset.
  if (halted_) return TAG_NAK;
  Bytes reply = ntagCommand(tagCommand);
  if (reply.empty()) {
    // Any NAK halts the tag and drops password authentication, so the protocol must reconnect
    // before going on.
    halted_ = true;
    pwdAuthenticated_ = false;
    return TAG_NAK;
  }
  if (reply.size() == 1 && reply[0] == 0x0A) return tagReply({});  // ACK
  return tagReply(reply);
}

// The tag's reply, {0x0A} for an ACK, empty for a NAK.
Bytes VirtualCard::ntagCommand(const Bytes& c) {
  const std::size_t pages = ntagPages(type_);
  const std::size_t cfg0 = configPage();
  // AUTH0 and the read-protect flag are read from memory on each command, so a write to the config
  // pages takes effect at once.
  const std::size_t auth0 = memory_[cfg0 * PAGE + 3];
  const bool readProtected = (memory_[(cfg0 + 1) * PAGE] & 0x80) != 0;
  switch (c[0]) {
    case 0x60:  // GET_VERSION
      if (c.size() != 1) return {};
      return {0x00, 0x04, 0x04, 0x02, 0x01, 0x00, ntagSize(type_), 0x03};
    case 0x30: {  // READ: four pages, rolling over to page 0
      // The start page must lie inside the tag. A protected start is refused, but pages reached by
      // rolling over are only zeroed.
      if (c.size() != 2 || c[1] >= pages) return {};
      if (!pwdAuthenticated_ && readProtected && c[1] >= auth0) return {};
      Bytes data;
      for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t p = (c[1] + i) % pages;
        // The password and PACK pages always read as zero. On an Ntag213 (45 pages), READ 43
        // returns pages 43, 44, 0 and 1, and 43 and 44 come back zeroed.
        const bool secret = p == cfg0 + 2 || p == cfg0 + 3;
        const bool hidden = !pwdAuthenticated_ && readProtected && p >= auth0;
        for (std::size_t b = 0; b < PAGE; ++b) data.push_back(secret || hidden ? 0 : memory_[p * PAGE + b]);
      }
      return data;
    }
    case 0xA2: {  // WRITE
      // Pages 0 and 1 cannot be written. From AUTH0 on, the password is needed whether or not read
      // protection is set.
      if (c.size() != 6 || c[1] < 2 || c[1] >= pages) return {};
      if (!pwdAuthenticated_ && c[1] >= auth0) return {};
      std::copy_n(c.begin() + 2, PAGE, memory_.begin() + static_cast<std::ptrdiff_t>(c[1] * PAGE));
      return {0x0A};
    }
    case 0x1B: {  // PWD_AUTH
      // The four bytes must equal the password page; the reply is the first two bytes of the PACK
      // page.
      if (c.size() != 5 || !std::equal(c.begin() + 1, c.end(), memory_.begin() + (cfg0 + 2) * PAGE)) return {};
      pwdAuthenticated_ = true;
      return {memory_[(cfg0 + 3) * PAGE], memory_[(cfg0 + 3) * PAGE + 1]};
    }
    default: return {};
  }
}

}  // namespace kavrol::host::card::test
