// Reading and writing a staff card: which family a card is, how it is read and
// classified, and how a token is written, protected and verified on a MIFARE
// Classic 1K or an NTAG213/215/216. Every operation answers an outcome and
// never retries by itself.
#pragma once

#include <string>

#include "card_keys.hpp"
#include "card_link.hpp"

namespace kavrol::host::card {

enum class CardFamily { Classic1K, ClassicUnsupported, Ntag };

// From the answer to reset; anything not recognised as a Classic takes the
// NTAG path.
CardFamily cardFamily(const Bytes& atr);

enum class ReadKind { Token, Blank, Locked, Foreign, Unsupported, Error };

struct ReadOutcome {
  ReadKind kind = ReadKind::Error;
  std::string digest{};   // with Token
  std::string message{};  // with Error: a diagnostic, never card data
};

enum class WriteCode {
  Success,
  NotNtag,
  NotOurs,
  // The card is already one of ours and holds another token: it belongs to
  // someone. It is written only when the request says to replace that token.
  HasToken,
  WriteFailed,
  VerifyFailed,
};

struct WriteOutcome {
  WriteCode code = WriteCode::WriteFailed;
  Bytes uid{};           // with Success
  std::string detail{};  // with WriteFailed and VerifyFailed
};

struct WriteRequest {
  Token token{};
  bool replaceToken = false;  // may overwrite a token already on one of our cards
};

ReadOutcome readCard(CardLink& link, const CardKeys& keys);
WriteOutcome writeCard(CardLink& link, const CardKeys& keys, const WriteRequest& request);

// The text of a read kind as the page knows it ("token", "blank", ...).
const char* readKindName(ReadKind kind);
// The error code of a failed write ("not-ntag", ...); empty for Success.
const char* writeCodeName(WriteCode code);

}  // namespace kavrol::host::card
