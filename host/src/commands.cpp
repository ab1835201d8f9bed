/*
 * Maps each command name from the page to a binder that checks the JSON arguments at once and
 * returns a Job to run later. prepareCall finds the command and turns argument errors into a
 * BridgeRefusal. dispatchCall runs window-thread jobs immediately and returns their outcome; it
 * hands runtime jobs to the runtime and reports them through the callback. runJob turns any
 * exception a job throws into a failed CallOutcome. Because argument checks run in the binder, a
 * bad call is refused before any job starts.
 */
#include "commands.hpp"

#include <limits>

#include "app_control.hpp"
#include "card/card_commands.hpp"
#include "card/card_service.hpp"
#include "failure.hpp"
#include "json_args.hpp"
#include "log.hpp"
#include "print_tcp.hpp"
#include "runtime.hpp"
#include "store.hpp"
#include "store_json.hpp"
#include "update/update_facility.hpp"

namespace kavrol::host {

namespace {

// The interface scales the page offers lie well inside this range.
constexpr std::int64_t ZOOM_PERCENT_MIN = 50;
// Used only by window_zoom; for example, 250 is refused as "expected 50..200, got 250".
constexpr std::int64_t ZOOM_PERCENT_MAX = 200;

// A missing update facility is reported when the job runs, not when the call is bound.
UpdateFacility& updatesOf(UpdateFacility* updates) {
  if (updates == nullptr) throw Failure("yangilash bu yerda yo'q");
  return *updates;
}

AppControl& appOf(HostContext& host) {
  if (host.app == nullptr) throw Failure("ilova oynasi yo'q");
  return *host.app;
}

// Leaving (restart, exit) first lets every job the page handed over run to its
// end: nothing accepted is lost, and a fresh instance finds the store as this
// one left it.
AppControl& appLeaving(HostContext& host) {
  // The window is checked first, so a missing window fails before the card service is shut down or
  // the runtime drained.
  AppControl& app = appOf(host);
  // A write waiting for a card would hold the exit for up to a minute.
  if (host.cards != nullptr) host.cards->shutDown();
  // Draining comes after shutting down the card service, so it does not wait on a write that is
  // still waiting for a card.
  if (host.runtime != nullptr) host.runtime->drain();
  return app;
}

// Each element must be an integer from 0 to 255; for [1, 300] the error names element 1 through
// elementOf.
std::vector<std::uint8_t> bytesFrom(const Json& value, const std::string& where) {
  if (!value.is_array()) throw BadArguments(where, std::string("expected an array, got ") + value.type_name());
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::int64_t b = integerFrom(value[i], elementOf(where, i));
    if (b < 0 || b > 255) throw BadArguments(elementOf(where, i), "expected a byte 0..255, got " + std::to_string(b));
    bytes.push_back(static_cast<std::uint8_t>(b));
  }
  return bytes;
}

std::uint16_t portFrom(const JsonFields& f) {
  const std::int64_t port = f.integer("port");
  // Any value from 0 to 65535 is accepted, including 0.
  if (port < 0 || port > std::numeric_limits<std::uint16_t>::max()) {
    throw BadArguments(f.where("port"), "expected a port 0..65535, got " + std::to_string(port));
  }
  return static_cast<std::uint16_t>(port);
}

// The store commands answer null when they have no value.
template <typename Fn>
Job storeJob(HostContext& host, Fn fn) {
  // The store pointer is captured at bind time and checked only when the job runs, so a missing
  // store fails the job rather than the binding.
  Store* store = host.store;
  return [store, fn = std::move(fn)]() -> Json {
    if (store == nullptr) throw Failure("baza ochilmagan");
    return fn(*store);
  };
}

// Each entry holds a name, the thread it runs on and a binder; lookup is linear and the first
// entry with a matching name wins.
const Command COMMANDS[] = {
    // The store is opened during start-up, before any command is served.
    {"db_open", RunsOn::WindowThread,
     [](HostContext& host, const Json&) -> Job { return storeJob(host, [](Store&) { return Json(nullptr); }); }},
    {"db_save_menu", RunsOn::Runtime,
     [](HostContext& host, const Json& args) -> Job {
       // Arguments are parsed while binding, so malformed input becomes BadArguments before any
       // job is queued.
       MenuSnapshot menu = menuFromJson(JsonFields(args, "").value("menu"), "menu");
       return storeJob(host, [menu = std::move(menu)](Store& s) {
         s.saveMenu(menu);
         return Json(nullptr);
       });
     }},
    {"db_load_menu", RunsOn::Runtime,
     [](HostContext& host, const Json&) -> Job {
       return storeJob(host, [](Store& s) { return menuToJson(s.loadMenu()); });
     }},
    {"db_save_floor", RunsOn::Runtime,
     [](HostContext& host, const Json& args) -> Job {
       const JsonFields f(args, "");
       Floor floor{.areas = areasFromJson(f.value("areas"), "areas"),
                   .tables = tablesFromJson(f.value("tables"), "tables")};
       return storeJob(host, [floor = std::move(floor)](Store& s) {
         s.saveFloor(floor);
         return Json(nullptr);
       });
     }},
    {"db_load_floor", RunsOn::Runtime,
     [](HostContext& host, const Json&) -> Job {
       return storeJob(host, [](Store& s) { return floorToJson(s.loadFloor()); });
     }},
    {"db_enqueue_events", RunsOn::Runtime,
     [](HostContext& host, const Json& args) -> Job {
       std::vector<PosEvent> events = eventsFromJson(JsonFields(args, "").value("events"), "events");
       return storeJob(host, [events = std::move(events)](Store& s) {
         s.enqueueEvents(events);
         return Json(nullptr);
       });
     }},
    {"db_peek_queue", RunsOn::Runtime,
     [](HostContext& host, const Json& args) -> Job {
       // A negative limit is refused while binding.
       const std::int64_t limit = JsonFields(args, "").nonNegativeInteger("limit");
       return storeJob(host, [limit](Store& s) { return queuedEventsToJson(s.peekQueue(limit)); });
     }},
    {"db_ack_queue", RunsOn::Runtime,
     [](HostContext& host, const Json& args) -> Job {
       std::vector<std::string> ids = stringsFrom(JsonFields(args, "").value("ids"), "ids");
       return storeJob(host, [ids = std::move(ids)](Store& s) {
         s.ackQueue(ids);
         return Json(nullptr);
       });
     }},
    {"db_queue_size", RunsOn::Runtime,
     [](HostContext& host, const Json&) -> Job {
       return storeJob(host, [](Store& s) { return Json(s.queueSize()); });
     }},
    {"db_clear", RunsOn::Runtime,
     [](HostContext& host, const Json&) -> Job {
       return storeJob(host, [](Store& s) {
         s.clear();
         return Json(nullptr);
       });
     }},
    {"db_get_meta", RunsOn::Runtime,
     [](HostContext& host, const Json& args) -> Job {
       std::string key = JsonFields(args, "").string("key");
       return storeJob(host, [key = std::move(key)](Store& s) {
         const auto value = s.getMeta(key);
         return value ? Json(*value) : Json(nullptr);
       });
     }},
    {"db_set_meta", RunsOn::Runtime,
     [](HostContext& host, const Json& args) -> Job {
       const JsonFields f(args, "");
       std::string key = f.string("key");
       // The value may be null; it is passed on as an empty optional.
       std::optional<std::string> value = f.stringOrNull("value");
       return storeJob(host, [key = std::move(key), value = std::move(value)](Store& s) {
         s.setMeta(key, value);
         return Json(nullptr);
       });
     }},
    {"print_tcp", RunsOn::Runtime,
     [](HostContext&, const Json& args) -> Job {
       const JsonFields f(args, "");
       // All fields are checked while binding, and the finished request is moved into the job.
       PrintRequest request{.host = f.string("host"),
                            .port = portFrom(f),
                            .bytes = bytesFrom(f.value("bytes"), "bytes"),
                            .timeoutMs = f.nonNegativeInteger("timeoutMs")};
       return [request = std::move(request)]() -> Json {
         printTcp(request);
         return nullptr;
       };
     }},
    {"nfc_configure", RunsOn::WindowThread, card::bindNfcConfigure},
    {"nfc_status", RunsOn::WindowThread, card::bindNfcStatus},
    {"nfc_write_card", RunsOn::Runtime, card::bindNfcWriteCard},
    {"nfc_cancel_write", RunsOn::WindowThread, card::bindNfcCancelWrite},
    {"nfc_uid_digest", RunsOn::WindowThread, card::bindNfcUidDigest},
    {"window_minimize", RunsOn::WindowThread,
     [](HostContext& host, const Json&) -> Job {
       // The job captures host by reference, so the HostContext must outlive every job that has
       // not run yet.
       return [&host]() -> Json {
         appOf(host).minimizeWindow();
         return nullptr;
       };
     }},
    {"window_zoom", RunsOn::WindowThread,
     [](HostContext& host, const Json& args) -> Job {
       const JsonFields f(args, "");
       const std::int64_t percent = f.nonNegativeInteger("percent");
       if (percent < ZOOM_PERCENT_MIN || percent > ZOOM_PERCENT_MAX) {
         throw BadArguments(f.where("percent"), "expected " + std::to_string(ZOOM_PERCENT_MIN) + ".." +
                                                    std::to_string(ZOOM_PERCENT_MAX) + ", got " +
                                                    std::to_string(percent));
       }
       return [&host, percent]() -> Json {
         appOf(host).zoomView(percent);
         return nullptr;
       };
     }},
    {"update_check", RunsOn::Runtime,
     [](HostContext& host, const Json&) -> Job {
       // Only the facility pointer is captured; the check itself runs on the runtime.
       return [updates = host.updates]() -> Json {
         const auto offer = updatesOf(updates).check();
         if (!offer) return nullptr;
         return {{"version", offer->version}, {"notes", offer->notes}, {"pubDate", offer->pubDate}};
       };
     }},
    {"update_install", RunsOn::Runtime,
     [](HostContext& host, const Json& args) -> Job {
       const JsonFields f(args, "");
       std::string version = f.string("version");
       // The version name is checked while binding, so an install never starts with a name that
       // fails the check.
       if (!isSafeVersionName(version)) throw BadArguments(f.where("version"), "expected a version name");
       return [updates = host.updates, version = std::move(version)]() -> Json {
         updatesOf(updates).install(version);
         return nullptr;
       };
     }},
    {"app_log", RunsOn::WindowThread,
     [](HostContext&, const Json& args) -> Job {
       const JsonFields f(args, "");
       // Both strings are read from the arguments while the capture is built, that is, while
       // binding.
       return [level = f.string("level"), line = f.string("line")]() -> Json {
         logToFile(level, line);
         return nullptr;
       };
     }},
    {"app_restart", RunsOn::WindowThread,
     [](HostContext& host, const Json&) -> Job {
       return [&host]() -> Json {
         // The job shuts down the card service and drains the runtime before the restart; see
         // appLeaving.
         appLeaving(host).restart();
         return nullptr;
       };
     }},
    {"app_exit", RunsOn::WindowThread,
     [](HostContext& host, const Json&) -> Job {
       return [&host]() -> Json {
         appLeaving(host).exit();
         return nullptr;
       };
     }},
};

}  // namespace

std::span<const Command> commandTable() { return COMMANDS; }

PreparedCall prepareCall(HostContext& host, std::string_view name, const Json& args) {
  for (const Command& command : COMMANDS) {
    if (command.name != name) continue;
    // A call without arguments may leave them out.
    static const Json NO_ARGUMENTS = Json::object();
    const Json& given = args.is_null() ? NO_ARGUMENTS : args;
    if (!given.is_object()) {
      throw BridgeRefusal("invalid args for command `" + std::string(name) + "`: expected an object, got " +
                          given.type_name());
    }
    try {
      // Only BadArguments becomes a BridgeRefusal naming the command; any other exception from a
      // binder propagates unchanged.
      return PreparedCall{command.runsOn, command.bind(host, given)};
    } catch (const BadArguments& e) {
      throw BridgeRefusal("invalid args for command `" + std::string(name) + "`: " + e.what());
    }
  }
  throw BridgeRefusal("unknown command `" + std::string(name) + "`");
}

std::optional<CallOutcome> dispatchCall(HostContext& host, std::string_view name, const Json& args,
                                        std::function<void(CallOutcome)> later) {
  PreparedCall call = prepareCall(host, name, args);
  // A window-thread job runs here and its outcome is returned; a runtime job returns nullopt, and
  // its outcome arrives later through the callback.
  if (call.runsOn == RunsOn::WindowThread) return runJob(call.job);
  // A missing runtime is reported as a failed outcome rather than thrown.
  if (host.runtime == nullptr) return CallOutcome{.ok = false, .value = nullptr, .error = "ish bajaruvchi yo'q"};
  host.runtime->spawn([job = std::move(call.job), later = std::move(later)] { later(runJob(job)); });
  return std::nullopt;
}

// Every exception, including ones not derived from std::exception, becomes a failed outcome, so no
// exception ever leaves a job run.
CallOutcome runJob(const Job& job) noexcept {
  try {
    return CallOutcome{.ok = true, .value = job(), .error = {}};
  } catch (const std::exception& e) {
    return CallOutcome{.ok = false, .value = nullptr, .error = e.what()};
  } catch (...) {
    return CallOutcome{.ok = false, .value = nullptr, .error = "noma'lum xato"};
  }
}

CallOutcome callCommand(HostContext& host, std::string_view name, const Json& args) noexcept {
  try {
    // Runs the job on the calling thread whatever its runsOn says; a refusal from prepareCall
    // becomes a failed outcome.
    return runJob(prepareCall(host, name, args).job);
  } catch (const std::exception& e) {
    return CallOutcome{.ok = false, .value = nullptr, .error = e.what()};
  }
}

}  // namespace kavrol::host
