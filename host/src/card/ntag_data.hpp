// What a staff NTAG holds in pages 4 to 12: one NDEF message with our
// external-type record carrying the token, and how user memory is classified.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "card_keys.hpp"

namespace kavrol::host::card {

// NFC Forum external type of our record: domain, ":" and "c". Fixed for every
// terminal.
inline constexpr std::string_view RECORD_TYPE = "kavrol.uz:c";
inline constexpr std::size_t NTAG_DATA_BYTES = 36;  // pages 4 to 12

std::array<std::uint8_t, NTAG_DATA_BYTES> ntagData(const Token& token);

enum class NtagContent { Blank, Token, Foreign };

struct ParsedNtag {
  NtagContent content = NtagContent::Foreign;
  Token token{};  // with Token
};

// Classifies user memory read from page 4 on.
ParsedNtag parseNtagData(std::span<const std::uint8_t> data);

}  // namespace kavrol::host::card
