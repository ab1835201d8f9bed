// Fuzzes the core's one way in: any registered function with any argument
// text. The boundary promises to always answer {"ok": ...} or {"error": ...}
// as JSON and never to throw; a crash, a sanitizer report or a broken answer
// stops the fuzzer.
#include <cstdio>
#include <cstdlib>

#include "boundary_input.hpp"
#include "kavrol/boundary/api.hpp"

namespace {

bool wellFormed(const std::string& answer) {
  const bool shaped = answer.starts_with("{\"ok\":") || answer.starts_with("{\"error\":");
  return shaped && kavrol::Json::accept(answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kavrol::fuzz::BoundaryCall call;
  if (!kavrol::fuzz::readBoundaryCall(data, size, call)) return 0;
  const std::string answer = kavrol::api::call(call.name, call.argsJson);
  if (!wellFormed(answer)) {
    std::fprintf(stderr, "%.*s answered what is not an answer: %.200s\n", static_cast<int>(call.name.size()),
                 call.name.data(), answer.c_str());
    std::abort();
  }
  return 0;
}
