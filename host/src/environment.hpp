// Reading the process environment through a seam, so start-up can be run
// against a prepared environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavrol::host {

// The value of an environment variable, or nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

EnvLookup processEnvironment();

}  // namespace kavrol::host
