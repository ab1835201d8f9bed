// Failures that reach the page as plain text.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace kavrol::host {

// A command or start-up step failed; what() is the text the caller sees, unchanged.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The operating system's text for an errno value.
inline std::string systemErrorText(int errorNumber) { return std::generic_category().message(errorNumber); }

}  // namespace kavrol::host
