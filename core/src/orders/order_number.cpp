/*
 * Builds order numbers of the form code, dash, zero-padded counter, reads the counter back out of
 * such numbers, and tracks the last counter used for a code. `loadOrderNumbers` takes the highest
 * of the stored counter and the counters found in known numbers; `nextOrderNumber` then adds one
 * and formats, and the caller keeps the returned `used` state for its next call.
 */
#include "kavrol/orders/order_number.hpp"

#include <algorithm>
#include <charconv>

#include "kavrol/money/money.hpp"

namespace kavrol {

namespace {

// Counters beyond the integers a page holds exactly are not counters.
constexpr std::int64_t COUNTER_LIMIT = 9'007'199'254'740'991;

std::optional<std::int64_t> counterOf(std::string_view digits) {
  // Only ASCII digits pass, so a sign, a space or an empty text gives no counter.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A value that overflows int64 gives an error code; one that fits but exceeds COUNTER_LIMIT is
  // also refused.
  if (error != std::errc() || value > COUNTER_LIMIT) return std::nullopt;
  return value;
}

}  // namespace

std::string formatOrderNumber(std::string_view code, std::int64_t n) {
  if (n < 0) throw RuleError(order_number_text::NEGATIVE);
  std::string digits = std::to_string(n);
  // Short counters are padded with zeros to ORDER_NUMBER_DIGITS; longer ones are kept whole, never
  // cut.
  if (digits.size() < ORDER_NUMBER_DIGITS) digits.insert(0, ORDER_NUMBER_DIGITS - digits.size(), '0');
  std::string number(code);
  number += '-';
  number += digits;
  return number;
}

std::optional<std::int64_t> sequenceOf(std::string_view code, std::string_view number) {
  // With code "AB", "ABC-..." is refused because the character after the code must be the dash.
  if (number.size() <= code.size() || !number.starts_with(code) || number[code.size()] != '-') return std::nullopt;
  const std::string_view rest = number.substr(code.size() + 1);
  // Only the run of digits right after the dash is read; anything after it is ignored.
  const auto end = std::find_if(rest.begin(), rest.end(), [](char c) { return c < '0' || c > '9'; });
  const std::string_view digits = rest.substr(0, static_cast<std::size_t>(end - rest.begin()));
  if (digits.size() < ORDER_NUMBER_DIGITS) return std::nullopt;
  return counterOf(digits);
}

std::optional<OrderNumbers> loadOrderNumbers(const std::optional<std::string>& code,
                                             const std::optional<std::string>& storedSeq,
                                             std::span<const std::string> knownNumbers) {
  if (!code || code->empty()) return std::nullopt;
  // A missing or unreadable stored counter counts as 0.
  OrderNumbers numbers{*code, storedSeq ? counterOf(*storedSeq).value_or(0) : 0};
  for (const std::string& number : knownNumbers) {
    // Numbers of another code or too few digits count 0, so they never lower the counter.
    numbers.last = std::max(numbers.last, sequenceOf(*code, number).value_or(0));
  }
  return numbers;
}

NextOrderNumber nextOrderNumber(const OrderNumbers& numbers) {
  // Nothing is stored here; the counter only advances when the caller keeps `used`.
  OrderNumbers used{numbers.code, numbers.last + 1};
  std::string number = formatOrderNumber(used.code, used.last);
  return {std::move(used), std::move(number)};
}

std::string fullOrderNumber(const std::optional<std::string>& locationCode, std::string_view number) {
  if (!locationCode || locationCode->empty()) return std::string(number);
  return *locationCode + "-" + std::string(number);
}

}  // namespace kavrol
