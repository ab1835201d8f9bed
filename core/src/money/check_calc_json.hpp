// The check calculation's input and result at the JSON boundary, in the hub's
// snake_case shape, for the other tables that take or answer them.
#pragma once

#include "kavrol/boundary/api.hpp"
#include "kavrol/money/check_calc.hpp"
#include "kavrol/money/check_config.hpp"

namespace kavrol::api {

// Strict: a missing or mistyped member is an InputError naming it.
CalcInput calcInputFrom(const Json& v);
Json toJson(const CalcResult& r);
// The hub's tenant settings (`tax`, `service_charge`), strict like the input.
TenantCalcSettings tenantSettingsFrom(const Json& v);

}  // namespace kavrol::api
