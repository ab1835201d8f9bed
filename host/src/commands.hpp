// The command table: every command the page may call through the bridge, with
// the thread it runs on and how its arguments are read. Arguments are checked
// before anything runs; a refused call gets the bridge's own message.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kavrol/boundary/json.hpp"

namespace kavrol::host {

using Json = kavrol::Json;

class Store;
class AppControl;
class Runtime;
class UpdateFacility;
namespace card {
class CardService;
}

// What commands reach: the open store, the window's app control, the
// runtime that runs the commands which must not block the window, and the
// update facility.
struct HostContext {
  Store* store = nullptr;
  AppControl* app = nullptr;
  Runtime* runtime = nullptr;
  UpdateFacility* updates = nullptr;
  card::CardService* cards = nullptr;  // the staff-card reader service
};

enum class RunsOn { WindowThread, Runtime };

// A call whose arguments were accepted; running it answers the result or
// throws Failure.
using Job = std::function<Json()>;

struct Command {
  std::string_view name;
  RunsOn runsOn;
  // Reads the arguments (throwing BadArguments) and binds them into the job.
  Job (*bind)(HostContext& host, const Json& args);
};

std::span<const Command> commandTable();

// The bridge refused a call: unknown command, malformed or missing arguments.
class BridgeRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PreparedCall {
  RunsOn runsOn;
  Job job;
};

// Looks the command up and reads its arguments; throws BridgeRefusal.
PreparedCall prepareCall(HostContext& host, std::string_view name, const Json& args);

// The outcome of a call: a JSON result or a failure text.
struct CallOutcome {
  bool ok = false;
  Json value;
  std::string error;
};

// Runs a prepared job; never throws.
CallOutcome runJob(const Job& job) noexcept;

// Prepares a call and runs it where its command runs: a window-thread command
// at once on the calling thread, answering its outcome; a runtime command on
// host.runtime, handing its outcome to `later` on the runtime's thread and
// answering nothing. Throws BridgeRefusal.
std::optional<CallOutcome> dispatchCall(HostContext& host, std::string_view name, const Json& args,
                                        std::function<void(CallOutcome)> later);

// Prepares and runs a call on the calling thread (for tests and tools).
CallOutcome callCommand(HostContext& host, std::string_view name, const Json& args) noexcept;

}  // namespace kavrol::host
