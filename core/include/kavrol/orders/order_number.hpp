// Order numbers of an offline terminal: its terminal code, "-", and a counter
// that is never reset (the hub requires a number to be unique per location for
// all time), e.g. "T02-000147". Keeping the counter in the local store
// (meta key `order_seq`, decimal text) is the page's job; the rules are here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavrol {

inline constexpr std::size_t ORDER_NUMBER_DIGITS = 6;

namespace order_number_text {
inline constexpr const char* NEGATIVE = "formatOrderNumber: counter < 0";
}

// code + "-" + the counter padded to six digits; a counter above 999 999
// takes more digits (no wrap). Throws RuleError for a negative counter.
std::string formatOrderNumber(std::string_view code, std::int64_t n);

// The counter inside a number of this terminal: the number starts with the
// code and "-", followed by at least six digits. The whole run of digits is
// the counter (so "T02-1000000" reads back as 1 000 000); what follows it, such
// as the hub's uniqueness suffix in "T02-000147-FB6D24", is ignored.
std::optional<std::int64_t> sequenceOf(std::string_view code, std::string_view number);

// The terminal's numbering: the last counter used.
struct OrderNumbers {
  std::string code;
  std::int64_t last = 0;
  bool operator==(const OrderNumbers&) const = default;
};

// Where numbering starts. Without a terminal code there is none (the hub
// numbers the orders). Otherwise the last counter is the largest of the stored
// `order_seq` (used only when it is all digits) and the counters of every known
// number of this terminal: the counter's write may have been lost while the
// event that used the number was saved.
std::optional<OrderNumbers> loadOrderNumbers(const std::optional<std::string>& code,
                                             const std::optional<std::string>& storedSeq,
                                             std::span<const std::string> knownNumbers);

struct NextOrderNumber {
  OrderNumbers numbers;  // with the counter just used: its `last` is what to store
  std::string number;
};

// The next number: counter + 1.
NextOrderNumber nextOrderNumber(const OrderNumbers& numbers);

// The full form on receipts: location code + "-" + number when the location
// code is known, else the number alone.
std::string fullOrderNumber(const std::optional<std::string>& locationCode, std::string_view number);

}  // namespace kavrol
