// kavrol-pos: the terminal program. Runs the start-up hook (folders, database
// placement, key, store), then shows the window with the embedded page and
// serves its commands until the application ends.
//
//   kavrol-pos                   the terminal
//   kavrol-pos --startup-check   the start-up hook only, without a window
//   kavrol-pos --version         prints the version
//   kavrol-pos --automation      the terminal, driven by WebKitWebDriver
#include <gtk/gtk.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "../app_info.hpp"
#include "../commands.hpp"
#include "../runtime.hpp"
#include "../startup.hpp"
#include "bridge.hpp"
#include "gtk_message_box.hpp"
#include "pos_window.hpp"

namespace {

using namespace kavrol::host;

struct Options {
  bool version = false;
  bool startupCheck = false;
  bool automation = false;
};

constexpr const char* USAGE = "usage: kavrol-pos [--startup-check | --version | --automation]\n";

int startupFailed(const StartupFailure& e) {
  // A failure the dialog told has already gone to standard error.
  if (!e.dialogShown) std::cerr << "kavrol-pos: start-up failed: " << e.what() << '\n';
  return 1;
}

StartedHost startUp(MessageBox& messageBox, std::unique_ptr<KeyProtector>& protector) {
  protector = systemKeyProtector(currentUserIdentity(), systemRandom());
  StartupServices services{processEnvironment(), *protector, systemRandom(), messageBox, systemNowSeconds};
  return runStartupHook(services);
}

int startupCheck() {
  MessageBox console;  // no window: texts to standard error, the key-lost question answered No
  std::unique_ptr<KeyProtector> protector;
  try {
    const StartedHost host = startUp(console, protector);
    std::cout << "kavrol-pos: start-up check passed: " << host.databasePath.string() << ", " << host.queued
              << " queued events\n";
    return 0;
  } catch (const StartupFailure& e) {
    return startupFailed(e);
  }
}

int runTerminal(const Options& options, const std::vector<std::string>& restartArguments) {
  GtkMessageBox dialogs;
  std::unique_ptr<KeyProtector> protector;
  StartedHost started;
  try {
    started = startUp(dialogs, protector);
  } catch (const StartupFailure& e) {
    return startupFailed(e);
  }

  // Declared after the store: every accepted job runs to its end, and the
  // threads end, before the store closes.
  Runtime runtime;
  HostContext host{.store = started.store.get(), .app = nullptr, .runtime = &runtime};
  Bridge bridge(host);
  PosWindow window({.localDataFolder = started.folders.local,
                    .automation = options.automation,
                    .restartArguments = restartArguments},
                   bridge);
  host.app = &window;
  return window.run();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<std::string> restartArguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      options.version = true;
    } else if (arg == "--startup-check") {
      options.startupCheck = true;
    } else if (arg == "--automation") {
      options.automation = true;
      continue;  // a restarted instance is not driven
    } else {
      std::fprintf(stderr, "kavrol-pos: unknown argument \"%s\"\n%s", argv[i], USAGE);
      return 2;
    }
    restartArguments.emplace_back(arg);
  }
  if (options.version) {
    std::cout << APP_VERSION << '\n';
    return 0;
  }
  if (options.startupCheck) return startupCheck();

  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("kavrol-pos: no display; set DISPLAY or use --startup-check\n", stderr);
    return 1;
  }
  return runTerminal(options, restartArguments);
}
