/*
 * Maps fuzzer input to one boundary call and back: readBoundaryCall turns the first two bytes into
 * an index into the names the boundary lists under "functionNames", and boundaryInput writes those
 * two bytes for a given name.
 */
#include "boundary_input.hpp"

#include <algorithm>

#include "kavrol/boundary/api.hpp"

namespace kavrol::fuzz {

const std::vector<std::string>& boundaryFunctionNames() {
  static const std::vector<std::string> names =
      Json::parse(api::call("functionNames", "[]"))["ok"].get<std::vector<std::string>>();
  return names;
}

bool readBoundaryCall(const std::uint8_t* data, std::size_t size, BoundaryCall& call) {
  if (size < 2) return false;
  const auto& names = boundaryFunctionNames();
  // High byte first, then modulo the list size: bytes 0x01 0x05 give 261, which with 40 names
  // picks index 21.
  const std::size_t pick = (std::size_t{data[0]} << 8 | data[1]) % names.size();
  call.name = names[pick];
  call.argsJson = std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2);
  return true;
}

std::string boundaryInput(std::string_view name, std::string_view argsJson) {
  const auto& names = boundaryFunctionNames();
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return {};
  const auto pick = static_cast<std::size_t>(found - names.begin());
  std::string input{static_cast<char>(pick >> 8), static_cast<char>(pick & 0xFF)};
  input.append(argsJson);
  return input;
}

}  // namespace kavrol::fuzz
