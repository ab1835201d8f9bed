// NTAG213/215/216: the token record in pages 4 to 12, protected by a per-card
// password from page 4 on, for reading and writing alike.
#include <algorithm>
#include <optional>

#include "card_protocol_detail.hpp"
#include "ntag_data.hpp"
#include "reader_commands.hpp"

namespace kavrol::host::card::detail {

namespace {

constexpr std::uint8_t FIRST_DATA_PAGE = 4;
constexpr std::uint8_t LAST_DATA_PAGE = 12;
constexpr std::uint8_t AUTH0_FROM_PAGE_4 = 0x04;
// PROT = 1 (reads need the password too), no configuration lock, counter off,
// unlimited attempts.
constexpr std::uint8_t ACCESS_PROTECT_ALL = 0x80;
constexpr Page ZERO_PAGE{};

// The configuration page CFG0 of a supported type, from GET_VERSION.
std::optional<std::uint8_t> configPage(const Bytes& version) {
  constexpr std::uint8_t NXP = 0x04;
  constexpr std::uint8_t NTAG = 0x04;
  if (version[1] != NXP || version[2] != NTAG) return std::nullopt;
  switch (version[6]) {
    case 0x0F: return 0x29;  // NTAG213
    case 0x11: return 0x83;  // NTAG215
    case 0x13: return 0xE3;  // NTAG216
    default: return std::nullopt;
  }
}

// Pages 4 to 15.
std::array<std::uint8_t, 48> readUserPages(CardLink& link) {
  std::array<std::uint8_t, 48> data{};
  for (std::size_t i = 0; i < 3; ++i) {
    const Block block = ntagRead(link, static_cast<std::uint8_t>(FIRST_DATA_PAGE + 4 * i));
    std::ranges::copy(block, data.begin() + static_cast<std::ptrdiff_t>(16 * i));
  }
  return data;
}

bool isNak(const CommandError& e) { return e.kind() == CommandError::Kind::Nak; }

// True when the tag accepts the password; a refusal (NAK) is not an error.
bool passwordOpens(CardLink& link, const NtagSecret& secret) {
  try {
    ntagPwdAuth(link, secret.pwd);
    return true;
  } catch (const CommandError& e) {
    if (!isNak(e)) throw;
    return false;
  }
}

// The user pages readable without a password, or nullopt when the tag refuses.
std::optional<std::array<std::uint8_t, 48>> readWithoutPassword(CardLink& link) {
  try {
    return readUserPages(link);
  } catch (const CommandError& e) {
    if (!isNak(e)) throw;
    return std::nullopt;
  }
}

void writeData(CardLink& link, std::span<const std::uint8_t, NTAG_DATA_BYTES> data) {
  for (std::uint8_t page = FIRST_DATA_PAGE; page <= LAST_DATA_PAGE; ++page) {
    Page bytes{};
    std::copy_n(data.begin() + 4 * (page - FIRST_DATA_PAGE), 4, bytes.begin());
    ntagWrite(link, page, bytes);
  }
}

// Best effort: a card that was blank is left blank again. The tag ignores
// everything after a refused command until it is reset; the protection is not
// on yet (AUTH0 is written last), so the pages take zeros without a password.
void wipe(CardLink& link) {
  try {
    link.reconnect();
    for (std::uint8_t page = FIRST_DATA_PAGE; page <= LAST_DATA_PAGE; ++page) ntagWrite(link, page, ZERO_PAGE);
  } catch (const std::exception&) {
  }
}

// Password and acknowledge first, then access, and AUTH0 last: the protection
// starts only once everything it relies on is in place.
void protect(CardLink& link, std::uint8_t cfg0, const NtagSecret& secret) {
  ntagWrite(link, cfg0 + 2, secret.pwd);
  ntagWrite(link, cfg0 + 3, {secret.pack[0], secret.pack[1], 0x00, 0x00});
  const Block config = ntagRead(link, cfg0);
  ntagWrite(link, cfg0 + 1, {ACCESS_PROTECT_ALL, config[5], config[6], config[7]});
  ntagWrite(link, cfg0, {config[0], config[1], config[2], AUTH0_FROM_PAGE_4});
}

bool isProtected(const Block& config) { return config[3] == AUTH0_FROM_PAGE_4 && config[4] == ACCESS_PROTECT_ALL; }

WriteOutcome verify(CardLink& link, const NtagSecret& secret, const Token& token, const Bytes& uid) {
  try {
    link.reconnect();
    if (readWithoutPassword(link)) return failed(WriteCode::VerifyFailed, "himoya yoqilmadi: parolsiz o'qildi");
    link.reconnect();
    try {
      ntagPwdAuth(link, secret.pwd);
    } catch (const CommandError& e) {
      return failed(WriteCode::VerifyFailed, std::string("parol: ") + e.what());
    }
    const ParsedNtag parsed = parseNtagData(readUserPages(link));
    if (parsed.content != NtagContent::Token || parsed.token != token)
      return failed(WriteCode::VerifyFailed, "o'qilgan token yozilganiga teng emas");
  } catch (const std::exception& e) {
    return failed(WriteCode::VerifyFailed, e.what());
  }
  return WriteOutcome{.code = WriteCode::Success, .uid = uid, .detail = {}};
}

}  // namespace

ReadOutcome readNtag(CardLink& link, const CardKeys& keys) {
  if (!configPage(ntagGetVersion(link))) return ReadOutcome{.kind = ReadKind::Foreign};
  const NtagSecret secret = ntagSecret(keys.pwdKey, getUid(link));
  if (passwordOpens(link, secret)) {
    const ParsedNtag parsed = parseNtagData(readUserPages(link));
    switch (parsed.content) {
      case NtagContent::Token:
        return ReadOutcome{.kind = ReadKind::Token, .digest = tokenDigest(keys.cardKey, parsed.token)};
      case NtagContent::Blank: return ReadOutcome{.kind = ReadKind::Blank};
      case NtagContent::Foreign: return ReadOutcome{.kind = ReadKind::Foreign};
    }
  }
  link.reconnect();
  const auto open = readWithoutPassword(link);
  if (!open) return ReadOutcome{.kind = ReadKind::Locked};
  // A token anyone can read is not one of ours.
  return ReadOutcome{.kind = parseNtagData(*open).content == NtagContent::Blank ? ReadKind::Blank : ReadKind::Foreign};
}

WriteOutcome writeNtag(CardLink& link, const CardKeys& keys, const WriteRequest& request) {
  const auto cfg0 = configPage(ntagGetVersion(link));
  if (!cfg0) return failed(WriteCode::NotNtag);
  const Bytes uid = getUid(link);
  const NtagSecret secret = ntagSecret(keys.pwdKey, uid);
  const auto data = ntagData(request.token);

  const bool ours = passwordOpens(link, secret);
  if (ours && !request.replaceToken) {
    const ParsedNtag held = parseNtagData(readUserPages(link));
    if (held.content == NtagContent::Token && held.token != request.token) return failed(WriteCode::HasToken);
  }
  if (!ours) {
    link.reconnect();
    const auto open = readWithoutPassword(link);
    if (!open || parseNtagData(*open).content != NtagContent::Blank) return failed(WriteCode::NotOurs);
  }

  try {
    writeData(link, data);
  } catch (const std::exception& e) {
    if (!ours) wipe(link);
    return failed(WriteCode::WriteFailed, e.what());
  }
  // A card of ours whose protection was cut short (it takes our password but
  // reads without it) gets the protection again; it keeps its password.
  if (!ours || !isProtected(ntagRead(link, *cfg0))) {
    try {
      protect(link, *cfg0, secret);
    } catch (const std::exception& e) {
      if (!ours) wipe(link);
      return failed(WriteCode::WriteFailed, e.what());
    }
  }
  return verify(link, secret, request.token, uid);
}

}  // namespace kavrol::host::card::detail
