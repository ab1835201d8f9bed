// The window's own controls (minimise, zoom) and leaving the program (restart,
// exit), behind a seam the window fills.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kavrol::host {

class AppControl {
 public:
  virtual ~AppControl() = default;
  // Takes the window out of full screen, then minimises it; throws Failure.
  virtual void minimizeWindow() = 0;
  // Zooms the whole page by the web view's own zoom (the interface scale, in
  // per cent); throws Failure.
  virtual void zoomView(std::int64_t percent) = 0;
  // Starts a fresh instance of the program, then ends this one; throws Failure
  // when the new instance cannot be started.
  virtual void restart() = 0;
  // Ends the process with status 0.
  virtual void exit() = 0;
};

// Starts this program again with `arguments` after the program name, detached
// from this process: the running executable, or the current version of the
// per-user install under `localDataFolder` when it runs from there. Throws
// Failure.
void startFreshInstance(const std::filesystem::path& localDataFolder, const std::vector<std::string>& arguments);

}  // namespace kavrol::host
