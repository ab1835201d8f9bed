// The approval rules' functions at the JSON boundary.
#pragma once

#include <span>

#include "kavrol/boundary/api.hpp"

namespace kavrol::api {

std::span<const Entry> approvalFunctions();

}  // namespace kavrol::api
