// The calculation settings of an order and where they come from: the tenant
// settings of the hub's snapshot, mapped to a CheckConfig, and the holders of
// the tenant's current settings and of the takeaway service rate that the
// order code reads when it opens an order.
//
// At the JSON boundary a CheckConfig keeps its camelCase names (`taxRateBp`,
// `taxInclusive`, `serviceChargeBp`, `cashRoundingUnit`, as stored with an
// order); the tenant settings keep the hub's snake_case names (`tax.rate_bp`,
// `service_charge.enabled`, ...).
#pragma once

#include <cstdint>
#include <optional>

#include "kavrol/money/money.hpp"

namespace kavrol {

struct CheckConfig {
  std::int64_t taxRateBp = 0;  // default tax rate
  bool taxInclusive = true;    // prices contain the tax
  std::int64_t serviceChargeBp = 0;
  Tiyin cashRoundingUnit = 0;
  bool operator==(const CheckConfig&) const = default;
};

// The cash rounding unit of the terminal: 1 000 so'm. No tenant setting changes it.
inline constexpr Tiyin CASH_ROUNDING_UNIT = 100'000;

// Used until tenant settings are known: 12 % tax inside the prices, no service
// charge.
inline constexpr CheckConfig KAVROL_CHECK_CONFIG{
    .taxRateBp = 1'200, .taxInclusive = true, .serviceChargeBp = 0, .cashRoundingUnit = CASH_ROUNDING_UNIT};

// The takeaway service rate is accepted only in 0..TAKEAWAY_SERVICE_MAX_BP.
inline constexpr std::int64_t TAKEAWAY_SERVICE_MAX_BP = 5'000;

// The members of the tenant settings that decide the calculation; every
// field is optional on the wire.
struct TenantCalcSettings {
  struct Tax {
    std::optional<std::int64_t> rateBp;
    std::optional<bool> inclusive;
  };
  struct ServiceCharge {
    std::optional<bool> enabled;
    std::optional<std::int64_t> rateBp;
    // Kept as sent: a value that is not a valid rate reaches
    // setTakeawayServiceBp, which stores 0 for it.
    std::optional<double> takeawayRateBp;
  };
  std::optional<Tax> tax;
  std::optional<ServiceCharge> serviceCharge;
};

// Tax rate (absent: 0), inclusive (absent: true), the service charge rate only
// when the service charge is enabled, and the built-in cash rounding unit.
CheckConfig calcFromSettings(const TenantCalcSettings& settings);

// The takeaway service rate as the settings give it (absent: 0), whether the
// service charge is enabled or not.
double takeawayBpFrom(const TenantCalcSettings& settings);

// The tenant's current settings, KAVROL_CHECK_CONFIG until replaced.
CheckConfig currentCalc();

// Replaces the tenant's current settings. Answers true when they really
// changed: every cached total must then be dropped. A config equal in every
// field to the current one is ignored (false).
bool setTenantCalc(const CheckConfig& config);

// The service rate of takeaway orders (initially 0).
std::int64_t takeawayServiceBp();

// Takes a whole number in 0..TAKEAWAY_SERVICE_MAX_BP; anything else (a
// fraction, a negative or larger rate, NaN) stores 0.
void setTakeawayServiceBp(double bp);

}  // namespace kavrol
