// kavrol-pos: the terminal program. Runs the start-up hook (folders, database
// placement, key, store), then shows the window with the embedded page and
// serves its commands until the application ends.
//
//   kavrol-pos                   the terminal
//   kavrol-pos --startup-check   the start-up hook only, without a window
//   kavrol-pos --version         prints the version
//   kavrol-pos --install-user    installs this program for the user, so that
//                                it can update itself
//   kavrol-pos --automation      the terminal, driven by WebKitWebDriver
#include <gtk/gtk.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "../app_info.hpp"
#include "../card/card_service.hpp"
#include "../card/pcsc_reader.hpp"
#include "../commands.hpp"
#include "../failure.hpp"
#include "../paths.hpp"
#include "../runtime.hpp"
#include "../startup.hpp"
#include "../update/update_facility.hpp"
#include "bridge.hpp"
#include "gtk_message_box.hpp"
#include "pos_window.hpp"

namespace {

using namespace kavrol::host;

struct Options {
  bool version = false;
  bool startupCheck = false;
  bool automation = false;
  bool installUser = false;
};

constexpr const char* USAGE = "usage: kavrol-pos [--startup-check | --version | --automation | --install-user]\n";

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

// The first per-user install: this program as the current version, started
// from then on by the printed path.
int installUser() {
  try {
    const fs::path root = userInstallRoot(resolveDataFolders(processEnvironment()).local);
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw Failure("dastur topilmadi: " + ec.message());
    installProgram(root, APP_VERSION, self, runStartupCheck);
    std::cout << "kavrol-pos: installed for this user; start it as " << (root / PROGRAM_NAME).string() << '\n';
    return 0;
  } catch (const Failure& e) {
    std::cerr << "kavrol-pos: " << e.what() << '\n';
    return 1;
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

  const std::unique_ptr<UpdateFacility> updates =
      systemUpdateFacility(started.folders.local, processEnvironment()("KAVROL_UPDATE_URL").value_or(""));
  // Declared after the store and the updates: every accepted job runs to its
  // end, and the threads end, before they go.
  Runtime runtime;
  HostContext host{.store = started.store.get(), .app = nullptr, .runtime = &runtime, .updates = updates.get()};
  Bridge bridge(host);
  PosWindow window({.localDataFolder = started.folders.local,
                    .automation = options.automation,
                    .restartArguments = restartArguments},
                   bridge);
  host.app = &window;
  // Declared after the runtime and the window: leaving, the reader thread
  // stops, then a write still waiting for a card is released (its job ends
  // before the runtime is torn down), while the window still takes events.
  card::CardService cards([&window](std::string_view name, const Json& payload) { window.emitEvent(name, payload); });
  card::PcscReader reader(cards);
  host.cards = &cards;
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
    } else if (arg == "--install-user") {
      options.installUser = true;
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
  if (options.installUser) return installUser();

  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("kavrol-pos: no display; set DISPLAY or use --startup-check\n", stderr);
    return 1;
  }
  return runTerminal(options, restartArguments);
}
