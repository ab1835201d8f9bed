// Money functions at the JSON boundary, in the order of their rule table.
#include "kavrol/boundary/api.hpp"
#include "kavrol/money/amount_keys.hpp"
#include "kavrol/money/money.hpp"

namespace kavrol::api {

namespace {

// No coercion is done. Messages number the arguments from 1, so index 0 is "argument 1".
bool flagArg(const Json& a, std::size_t index) {
  const Json& v = arg(a, index);
  if (!v.is_boolean()) throw InputError("argument " + std::to_string(index + 1) + " must be true or false");
  return v.get<bool>();
}

// Only a JSON string is accepted; numbers are not turned into text.
std::string keyArg(const Json& a, std::size_t index) {
  const Json& v = arg(a, index);
  if (!v.is_string()) throw InputError("argument " + std::to_string(index + 1) + " must be a text");
  return v.get<std::string>();
}

const Entry MONEY[] = {
    {"rnd", [](const Json& a) -> Json { return rnd(intArg(a, 0), intArg(a, 1)); }},
    {"pct", [](const Json& a) -> Json { return pct(intArg(a, 0), intArg(a, 1)); }},
    {"taxInclusive", [](const Json& a) -> Json { return taxInclusive(intArg(a, 0), intArg(a, 1)); }},
    {"taxExclusive", [](const Json& a) -> Json { return taxExclusive(intArg(a, 0), intArg(a, 1)); }},
    {"roundToUnit",
     [](const Json& a) -> Json {
       // The unit is optional: an absent or null second argument becomes 0, and roundToUnit
       // returns the amount unchanged for 0.
       return roundToUnit(intArg(a, 0), a.size() > 1 && !a[1].is_null() ? intArg(a, 1) : 0);
     }},
    {"mulQty", [](const Json& a) -> Json { return mulQty(numberArg(a, 0), numberArg(a, 1)); }},
    {"perPersonShare",
     [](const Json& a) -> Json {
       // Both arguments are read through wholeArg with the same message texts that perPersonShare
       // itself throws.
       const auto total = wholeArg(a, 0, money_text::SHARE_TOTAL);
       return perPersonShare(total, wholeArg(a, 1, money_text::SHARE_PEOPLE));
     }},
    {"cashHandover",
     [](const Json& a) -> Json {
       const auto counted = wholeArg(a, 0, money_text::HANDOVER_COUNTED);
       return cashHandover(counted, wholeArg(a, 1, money_text::HANDOVER_KEPT));
     }},
    {"som", [](const Json& a) -> Json { return som(numberArg(a, 0)); }},
    {"amountKey", [](const Json& a) -> Json { return amountKey(keyArg(a, 0), keyArg(a, 1), flagArg(a, 2)); }},
    {"amountOfEntry", [](const Json& a) -> Json { return amountOfEntry(keyArg(a, 0)); }},
};

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const Entry> moneyFunctions() { return MONEY; }

}  // namespace kavrol::api
