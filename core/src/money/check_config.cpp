/*
 * Keeps this terminal's tenant-wide check settings and its takeaway service rate as two file-level
 * values, and turns the hub's tenant settings into a CheckConfig. calcFromSettings and
 * takeawayBpFrom only read their argument. currentCalc and setTenantCalc read and replace the
 * stored CheckConfig. takeawayServiceBp and setTakeawayServiceBp do the same for the takeaway
 * rate, which stays 0 until it is set.
 */
#include "kavrol/money/check_config.hpp"

#include <cmath>

namespace kavrol {

namespace {

// The tenant-wide settings of this terminal. The core runs on one thread (the
// page's), so plain values serve.
CheckConfig tenantCalc = KAVROL_CHECK_CONFIG;
// Stays 0 until setTakeawayServiceBp stores an accepted rate.
std::int64_t takeawayBp = 0;

}  // namespace

// Without tax settings the config keeps CheckConfig's defaults. The service charge applies only
// when enabled is given as true. The cash rounding unit always comes from CASH_ROUNDING_UNIT,
// never from the settings.
CheckConfig calcFromSettings(const TenantCalcSettings& settings) {
  CheckConfig config;
  if (settings.tax) {
    config.taxRateBp = settings.tax->rateBp.value_or(0);
    config.taxInclusive = settings.tax->inclusive.value_or(true);
  }
  if (settings.serviceCharge && settings.serviceCharge->enabled.value_or(false)) {
    config.serviceChargeBp = settings.serviceCharge->rateBp.value_or(0);
  }
  config.cashRoundingUnit = CASH_ROUNDING_UNIT;
  return config;
}

double takeawayBpFrom(const TenantCalcSettings& settings) {
  return settings.serviceCharge ? settings.serviceCharge->takeawayRateBp.value_or(0.0) : 0.0;
}

CheckConfig currentCalc() { return tenantCalc; }

bool setTenantCalc(const CheckConfig& config) {
  // Answers false when nothing changed, so the caller learns whether the stored config was
  // replaced.
  if (config == tenantCalc) return false;
  tenantCalc = config;
  return true;
}

std::int64_t takeawayServiceBp() { return takeawayBp; }

void setTakeawayServiceBp(double bp) {
  // For example, 1000.0 is stored as 1000 if it is within TAKEAWAY_SERVICE_MAX_BP. 12.5, a
  // negative value, NaN or a value above the maximum resets the rate to 0 instead of keeping the
  // old one.
  const bool accepted = std::trunc(bp) == bp && bp >= 0 && bp <= TAKEAWAY_SERVICE_MAX_BP;
  takeawayBp = accepted ? static_cast<std::int64_t>(bp) : 0;
}

}  // namespace kavrol
