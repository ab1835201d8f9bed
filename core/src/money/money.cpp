#include "kavrol/money/money.hpp"

#include <cmath>
#include <limits>

namespace kavrol {

namespace {

using Wide = __int128;

// floor(a ÷ b) for any signs, b ≠ 0.
Wide floorDiv(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// rnd on 128-bit operands, so that amount × bp and 2 × num never overflow.
Wide rndWide(Wide num, Wide den) {
  if (den == 0) throw RuleError(money_text::RND_DEN_ZERO);
  if (num >= 0) return floorDiv(2 * num + den, 2 * den);
  return -floorDiv(-2 * num + den, 2 * den);
}

constexpr std::int64_t BP_WHOLE = 10'000;
constexpr double QTY_SCALE = 10'000.0;

bool isWhole(double x) { return std::isfinite(x) && std::trunc(x) == x; }

// Operands of a product: whole numbers below 2^62 in magnitude, so that the
// product and rndWide's doubling of it stay exact in 128 bits. No amount comes
// from anything larger; NaN and infinities fail too.
Wide operand(double whole, const char* text) {
  if (!(std::fabs(whole) < 0x1p62)) throw RuleError(text);
  return static_cast<Wide>(whole);
}

Tiyin tiyinOf(Wide amount, const char* text) {
  if (amount < std::numeric_limits<Tiyin>::min() || amount > std::numeric_limits<Tiyin>::max()) {
    throw RuleError(text);
  }
  return static_cast<Tiyin>(amount);
}

}  // namespace

bool isSafeWhole(double d) {
  return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= static_cast<double>(SAFE_INTEGER_MAX);
}

std::int64_t rnd(std::int64_t num, std::int64_t den) { return static_cast<std::int64_t>(rndWide(num, den)); }

std::int64_t rndProduct(std::int64_t a, std::int64_t b, std::int64_t den) {
  return static_cast<std::int64_t>(rndWide(static_cast<Wide>(a) * b, den));
}

Tiyin pct(Tiyin amount, std::int64_t bp) {
  return static_cast<Tiyin>(rndWide(static_cast<Wide>(amount) * bp, BP_WHOLE));
}

Tiyin taxInclusive(Tiyin base, std::int64_t bp) {
  return static_cast<Tiyin>(rndWide(static_cast<Wide>(base) * bp, static_cast<Wide>(BP_WHOLE) + bp));
}

Tiyin taxExclusive(Tiyin base, std::int64_t bp) { return pct(base, bp); }

Tiyin roundToUnit(Tiyin amount, Tiyin unit) {
  if (unit == 0) return amount;
  return static_cast<Tiyin>(rndWide(amount, unit) * unit);
}

Tiyin mulQty(double qty, double unitPrice) {
  using money_text::MUL_QTY_RANGE;
  if (isWhole(qty) && isWhole(unitPrice)) {
    return tiyinOf(operand(qty, MUL_QTY_RANGE) * operand(unitPrice, MUL_QTY_RANGE), MUL_QTY_RANGE);
  }
  // Both rounded half towards +∞ to whole ten-thousandths and whole tiyin.
  const Wide q = operand(std::floor(qty * QTY_SCALE + 0.5), MUL_QTY_RANGE);
  const Wide p = operand(std::floor(unitPrice + 0.5), MUL_QTY_RANGE);
  return tiyinOf(rndWide(q * p, BP_WHOLE), MUL_QTY_RANGE);
}

Tiyin perPersonShare(std::int64_t totalTiyin, std::int64_t people) {
  if (totalTiyin < 0) throw RuleError(money_text::SHARE_TOTAL);
  if (people < 1) throw RuleError(money_text::SHARE_PEOPLE);
  return rnd(totalTiyin, people);
}

Tiyin cashHandover(std::int64_t countedTiyin, std::int64_t keptTiyin) {
  if (countedTiyin < 0) throw RuleError(money_text::HANDOVER_COUNTED);
  if (keptTiyin < 0 || keptTiyin > countedTiyin) throw RuleError(money_text::HANDOVER_KEPT);
  return countedTiyin - keptTiyin;
}

Tiyin som(double x) { return static_cast<Tiyin>(operand(std::floor(x * 100.0 + 0.5), money_text::SOM_RANGE)); }

}  // namespace kavrol
