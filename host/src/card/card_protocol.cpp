/*
 * Chooses the card family from the reader's answer to reset and routes reads and writes to that
 * family's steps. Every exception becomes an outcome rather than escaping, so callers only inspect
 * kinds and codes. The name functions give the texts the page sees; the empty text for Success is
 * what the service passes on as "written".
 */
#include "card_protocol.hpp"

#include <algorithm>
#include <array>

#include "card_protocol_detail.hpp"

namespace kavrol::host::card {

namespace {

// A PC/SC storage-card answer to reset: registered application provider
// identifier of the PC/SC workgroup, then the card name in byte 14.
constexpr std::array<std::uint8_t, 8> STORAGE_CARD_ATR = {0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06};
constexpr std::uint8_t CARD_CLASSIC_1K = 0x01;
constexpr std::uint8_t CARD_CLASSIC_4K = 0x02;
constexpr std::uint8_t CARD_MINI = 0x26;

}  // namespace

CardFamily cardFamily(const Bytes& atr) {
  // The ATR must have at least 15 bytes, bytes 4 to 11 must match the storage-card prefix, and
  // byte 13 must be zero. Only then is byte 14 read as the card name.
  if (atr.size() >= 15 && std::equal(STORAGE_CARD_ATR.begin(), STORAGE_CARD_ATR.end(), atr.begin() + 4) &&
      atr[13] == 0x00) {
    if (atr[14] == CARD_CLASSIC_1K) return CardFamily::Classic1K;
    // Any other storage-card name, like any ATR not shaped like this, falls through to Ntag.
    if (atr[14] == CARD_CLASSIC_4K || atr[14] == CARD_MINI) return CardFamily::ClassicUnsupported;
  }
  return CardFamily::Ntag;
}

ReadOutcome readCard(CardLink& link, const CardKeys& keys) {
  try {
    // atr() sits inside the try, so a LinkError while asking for the ATR also becomes an Error
    // outcome.
    switch (cardFamily(link.atr())) {
      case CardFamily::Classic1K: return detail::readClassic(link, keys);
      case CardFamily::ClassicUnsupported: return ReadOutcome{.kind = ReadKind::Unsupported};
      case CardFamily::Ntag: return detail::readNtag(link, keys);
    }
  } catch (const std::exception& e) {
    return ReadOutcome{.kind = ReadKind::Error, .message = e.what()};
  }
  // Reached only by an enum value outside the switch; the default kind is Error.
  return ReadOutcome{};
}

WriteOutcome writeCard(CardLink& link, const CardKeys& keys, const WriteRequest& request) {
  try {
    switch (cardFamily(link.atr())) {
      case CardFamily::Classic1K: return detail::writeClassic(link, keys, request);
      case CardFamily::ClassicUnsupported: return detail::failed(WriteCode::NotNtag);
      case CardFamily::Ntag: return detail::writeNtag(link, keys, request);
    }
  } catch (const std::exception& e) {
    // Before anything was written: the steps catch their own failures once
    // they have changed the card.
    return detail::failed(WriteCode::WriteFailed, e.what());
  }
  // Reached only by an enum value outside the switch.
  return detail::failed(WriteCode::WriteFailed);
}

const char* readKindName(ReadKind kind) {
  switch (kind) {
    case ReadKind::Token: return "token";
    case ReadKind::Blank: return "blank";
    case ReadKind::Locked: return "locked";
    case ReadKind::Foreign: return "foreign";
    case ReadKind::Unsupported: return "unsupported";
    case ReadKind::Error: return "error";
  }
  return "error";
}

const char* writeCodeName(WriteCode code) {
  switch (code) {
    // Empty for success: the pending write treats an empty reply as written and verified, and any
    // other text as the failure to throw.
    case WriteCode::Success: return "";
    case WriteCode::NotNtag: return "not-ntag";
    case WriteCode::NotOurs: return "not-ours";
    case WriteCode::HasToken: return "has-token";
    case WriteCode::WriteFailed: return "write-failed";
    case WriteCode::VerifyFailed: return "verify-failed";
  }
  return "write-failed";
}

}  // namespace kavrol::host::card
