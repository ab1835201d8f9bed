// The JSON value of the core and the host. Objects keep their members in the
// order they were written: an answer lists its fields as its rule writes
// them, and a map read from outside (names by language, settings) keeps the
// order it came in.
#pragma once

#include <nlohmann/json.hpp>

namespace kavrol {

using Json = nlohmann::ordered_json;

}  // namespace kavrol
