// Minimise, restart and exit, behind a seam the window fills.
#pragma once

#include <string>
#include <vector>

namespace kavrol::host {

class AppControl {
 public:
  virtual ~AppControl() = default;
  // Takes the window out of full screen, then minimises it; throws Failure.
  virtual void minimizeWindow() = 0;
  // Starts a fresh instance of the program, then ends this one; throws Failure
  // when the new instance cannot be started.
  virtual void restart() = 0;
  // Ends the process with status 0.
  virtual void exit() = 0;
};

// Starts this program again (the running executable) with `arguments` after
// the program name, detached from this process. Throws Failure.
void startFreshInstance(const std::vector<std::string>& arguments);

}  // namespace kavrol::host
