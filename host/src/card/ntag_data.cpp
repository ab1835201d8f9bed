/*
 * Builds and classifies the 36 bytes of NTAG user memory that hold a token: one NDEF TLV with a
 * single external-type record carrying a version byte and the token, then a terminator TLV and
 * zero padding. ntagData and parseNtagData use the same constants, so a change to one side must be
 * matched on the other.
 */
#include "ntag_data.hpp"

#include <algorithm>

namespace kavrol::host::card {

namespace {

constexpr std::uint8_t NDEF_TLV = 0x03;
constexpr std::uint8_t TERMINATOR_TLV = 0xFE;
// 0x1F is 31 bytes, which covers the 3 header bytes, the 11-byte type and the 17-byte payload.
constexpr std::uint8_t RECORD_LENGTH = 0x1F;
// Message begin and end, short record, TNF 4 (external type); type length 11,
// payload length 17 (version and token).
constexpr std::array<std::uint8_t, 3> RECORD_HEADER = {0xD4, 0x0B, 0x11};
constexpr std::uint8_t VERSION = 0x01;

}  // namespace

std::array<std::uint8_t, NTAG_DATA_BYTES> ntagData(const Token& token) {
  std::array<std::uint8_t, NTAG_DATA_BYTES> data{};
  auto out = data.begin();
  *out++ = NDEF_TLV;
  *out++ = RECORD_LENGTH;
  out = std::ranges::copy(RECORD_HEADER, out).out;
  out = std::ranges::copy(RECORD_TYPE, out).out;
  *out++ = VERSION;
  out = std::ranges::copy(token, out).out;
  *out = TERMINATOR_TLV;  // then zeros
  return data;
}

ParsedNtag parseNtagData(std::span<const std::uint8_t> data) {
  std::size_t i = 0;
  while (i < data.size() && data[i] == 0x00) ++i;
  // Memory that is all zeros, or that starts with a terminator, is Blank.
  if (i == data.size() || data[i] == TERMINATOR_TLV) return ParsedNtag{.content = NtagContent::Blank};
  const auto record = data.subspan(i);
  // Checking the full record length up front keeps every read below inside the span; every early
  // return gives the default content, Foreign.
  if (record.size() < 2 + RECORD_LENGTH || record[0] != NDEF_TLV || record[1] != RECORD_LENGTH) return {};
  auto at = record.begin() + 2;
  if (!std::equal(RECORD_HEADER.begin(), RECORD_HEADER.end(), at)) return {};
  at += RECORD_HEADER.size();
  if (!std::equal(RECORD_TYPE.begin(), RECORD_TYPE.end(), at)) return {};
  at += RECORD_TYPE.size();
  if (*at++ != VERSION) return {};
  ParsedNtag parsed{.content = NtagContent::Token};
  std::copy_n(at, parsed.token.size(), parsed.token.begin());
  return parsed;
}

}  // namespace kavrol::host::card
