// The amount keypad of the cash screens: whole so'm typed key by key. The
// entry is its digits without leading zeros ("" reads as 0).
#pragma once

#include <string>
#include <string_view>

#include "kavrol/money/money.hpp"

namespace kavrol {

// At most this many so'm digits: 999 999 999 999 so'm, exact in the page's numbers as tiyin.
inline constexpr std::size_t MAX_AMOUNT_DIGITS = 12;

namespace money_text {
inline constexpr const char* KEY_ENTRY = "amountKey: kiritma 12 tagacha raqam";
inline constexpr const char* KEY_NAME = "amountKey: tugma 0–9, 000 yoki back";
}  // namespace money_text

// The entry after one key: a digit or "000" is appended (a digit that would
// be the 13th is ignored, and "000" that does not fit is refused as a whole);
// "back" removes the last digit. With `replace` (an amount the screen filled
// in itself) the first digit or "000" starts a new entry instead of extending
// it. Throws RuleError on an entry that is not digits or an unknown key.
std::string amountKey(std::string_view entry, std::string_view key, bool replace);

// The entry as tiyin.
Tiyin amountOfEntry(std::string_view entry);

}  // namespace kavrol
