// How a fuzzer's input becomes one call of the core's boundary: the first two
// bytes pick a function from the registered list (by index, wrapping round),
// the rest is the argument text exactly as the page would pass it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavrol::fuzz {

struct BoundaryCall {
  std::string_view name;
  std::string_view argsJson;
};

// Every registered function's name, in the boundary's own order.
const std::vector<std::string>& boundaryFunctionNames();

// Nothing to call when the input is shorter than the two picking bytes.
bool readBoundaryCall(const std::uint8_t* data, std::size_t size, BoundaryCall& call);

// The input that calls `name` with `argsJson`; empty for a name not registered.
std::string boundaryInput(std::string_view name, std::string_view argsJson);

}  // namespace kavrol::fuzz
