// Money arithmetic: every rounding of money in the terminal passes through here.
// Amounts are integer tiyin (1 so'm = 100 tiyin); rates are basis points
// (10 000 bp = 100 %). The hub applies the same rules to the same inputs, so
// the rounding (half away from zero) is a contract, not a detail.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kavrol {

// The largest whole number the page holds exactly in its numbers (2^53 - 1):
// amounts, counts and times the core reads and writes stay within it either way.
inline constexpr std::int64_t SAFE_INTEGER_MAX = (std::int64_t{1} << 53) - 1;

constexpr bool isSafeInteger(std::int64_t n) { return n >= -SAFE_INTEGER_MAX && n <= SAFE_INTEGER_MAX; }

// A double that is a whole number in the safe range.
bool isSafeWhole(double d);

using Tiyin = std::int64_t;

// A shared rule was called against its contract. The text is fixed and shared
// with the hub; it is never translated.
class RuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace money_text {
inline constexpr const char* RND_DEN_ZERO = "rnd: den = 0";
inline constexpr const char* HANDOVER_COUNTED = "cashHandover: sanalgan butun va manfiy emas";
inline constexpr const char* HANDOVER_KEPT = "cashHandover: qoldiriladigan 0 dan sanalgangacha";
inline constexpr const char* SHARE_TOTAL = "perPersonShare: jami butun va manfiy emas";
inline constexpr const char* SHARE_PEOPLE = "perPersonShare: kishi soni butun ≥ 1";
inline constexpr const char* MUL_QTY_RANGE = "mulQty: miqdor × narx 64 bitli tiyinga sig'maydi";
inline constexpr const char* SOM_RANGE = "som: summa 64 bitli tiyinga sig'maydi";
}  // namespace money_text

// num ÷ den rounded half away from zero (2.5 → 3, −2.5 → −3). Throws on den = 0.
std::int64_t rnd(std::int64_t num, std::int64_t den);

// a × b ÷ den rounded like rnd, with the product held exactly (no overflow for
// any int64 operands; the quotient must fit in int64). Throws on den = 0.
std::int64_t rndProduct(std::int64_t a, std::int64_t b, std::int64_t den);

// amount × bp ÷ 10 000, rounded.
Tiyin pct(Tiyin amount, std::int64_t bp);

// The tax contained in a gross amount: base × bp ÷ (10 000 + bp).
Tiyin taxInclusive(Tiyin base, std::int64_t bp);

// The tax added on top of a net amount.
Tiyin taxExclusive(Tiyin base, std::int64_t bp);

// Nearest multiple of unit (halves away from zero); unit 0 leaves the amount.
Tiyin roundToUnit(Tiyin amount, Tiyin unit);

// Quantity × unit price as exact tiyin. Whole operands multiply directly; a
// fractional quantity works in ten-thousandths of a unit with one rounding.
// Throws when the operands or the product do not fit 64-bit tiyin.
Tiyin mulQty(double qty, double unitPrice);

// A per-person figure for information; share × people may differ from total.
Tiyin perPersonShare(std::int64_t totalTiyin, std::int64_t people);

// Cash handed over at shift close: counted minus the float kept in the drawer.
Tiyin cashHandover(std::int64_t countedTiyin, std::int64_t keptTiyin);

// So'm to tiyin, for configuration values and fixtures. Throws when the
// amount does not fit 64-bit tiyin.
Tiyin som(double x);

}  // namespace kavrol
