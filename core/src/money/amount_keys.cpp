/*
 * Edits a keypad amount entry, a string of whole-som digits, one key at a time, and turns an entry
 * into tiyin. Each call first validates the entry and strips its leading zeros.
 */
#include "kavrol/money/amount_keys.hpp"

#include <algorithm>

namespace kavrol {

namespace {

bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string withoutLeadingZeros(std::string_view s) {
  const auto first = s.find_first_not_of('0');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

// A valid entry without its leading zeros.
std::string entryOf(std::string_view entry) {
  // Any character other than 0–9 throws RuleError.
  if (!allDigits(entry)) throw RuleError(money_text::KEY_ENTRY);
  std::string digits = withoutLeadingZeros(entry);
  if (digits.size() > MAX_AMOUNT_DIGITS) throw RuleError(money_text::KEY_ENTRY);
  return digits;
}

}  // namespace

std::string amountKey(std::string_view entry, std::string_view key, bool replace) {
  const std::string current = entryOf(entry);
  // Back drops the last digit; an empty entry stays empty.
  if (key == "back") return current.empty() ? current : current.substr(0, current.size() - 1);
  const bool digit = key.size() == 1 && allDigits(key);
  if (!digit && key != "000") throw RuleError(money_text::KEY_NAME);
  // Leading zeros are stripped again, so 0 or 000 on an empty entry leaves it empty; with replace
  // the key starts a new entry.
  const std::string next = withoutLeadingZeros((replace ? std::string() : current) + std::string(key));
  // A key that would push past MAX_AMOUNT_DIGITS is ignored, and the current entry is returned.
  return next.size() > MAX_AMOUNT_DIGITS ? current : next;
}

Tiyin amountOfEntry(std::string_view entry) {
  Tiyin som = 0;
  for (const char c : entryOf(entry)) som = som * 10 + (c - '0');
  // Whole som times 100: entry 0025 gives 2500 tiyin, and an empty entry gives 0.
  return som * 100;
}

}  // namespace kavrol
