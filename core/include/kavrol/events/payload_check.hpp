// The hub's check of the payloads whose figures it keeps (order created, lines
// added and their quantity changed, payments captured, checks closed): the
// event catalogue's record for the type, read as the terminal writes it, and
// the ranges its figures must lie in. The replay passes over odd events; the
// hub refuses them with this instead of storing them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kavrol/boundary/json.hpp"

namespace kavrol {

// What is wrong with `payload` for an event of `type`, or none (also for a
// type whose figures the hub does not keep). Members the record does not know
// are allowed.
std::optional<std::string> payloadProblem(std::string_view type, const Json& payload);

}  // namespace kavrol
