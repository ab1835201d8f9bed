#include "kavrol/money/money.hpp"

#include <cmath>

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
  if (isWhole(qty) && isWhole(unitPrice)) {
    return static_cast<Tiyin>(static_cast<Wide>(static_cast<std::int64_t>(qty)) * static_cast<std::int64_t>(unitPrice));
  }
  // Both rounded half towards +∞ to whole ten-thousandths and whole tiyin.
  const auto q = static_cast<Wide>(std::floor(qty * QTY_SCALE + 0.5));
  const auto p = static_cast<Wide>(std::floor(unitPrice + 0.5));
  return static_cast<Tiyin>(rndWide(q * p, BP_WHOLE));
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

Tiyin som(double x) { return static_cast<Tiyin>(std::floor(x * 100.0 + 0.5)); }

}  // namespace kavrol
