// C entry points of the WebAssembly module. The page passes a function name and
// a JSON array of arguments; the answer stays valid until the next call.
#include <string>

#include "kavrol/boundary/api.hpp"

namespace {
std::string lastAnswer;
}

extern "C" {

const char* kavrol_call(const char* name, const char* argsJson) {
  lastAnswer = kavrol::api::call(name ? name : "", argsJson ? argsJson : "");
  return lastAnswer.c_str();
}

const char* kavrol_version() { return KAVROL_VERSION; }
}
