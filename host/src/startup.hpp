// The start-up hook: data folders, log folder, database placement, key, store
// opening with its checks, schema and migration, and the queue counter, in
// this order, before any window exists. A damaged store is kept aside, never
// replaced, and the dialog tells what may be lost.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "environment.hpp"
#include "key_protect.hpp"
#include "message_box.hpp"
#include "paths.hpp"
#include "store.hpp"

namespace kavrol::host {

struct StartupServices {
  EnvLookup env;
  KeyProtector& protector;
  RandomSource& random;
  MessageBox& messageBox;
  std::function<std::int64_t()> nowSeconds;
};

struct StartedHost {
  DataFolders folders;
  std::filesystem::path databasePath;
  std::unique_ptr<Store> store;
  std::int64_t queued = 0;
};

// The hook failed; what() is the failure text. When `dialogShown` the
// start-up failure dialog (and its text on standard error) already told it.
class StartupFailure : public std::runtime_error {
 public:
  StartupFailure(const std::string& text, bool dialogShown) : std::runtime_error(text), dialogShown(dialogShown) {}
  bool dialogShown;
};

// The text of the start-up failure dialog for failure text `m`.
std::string startupFailureText(std::string_view m);

// Runs the hook; throws StartupFailure.
StartedHost runStartupHook(StartupServices& services);

// Seconds since 1970 from the system clock.
std::int64_t systemNowSeconds();

}  // namespace kavrol::host
