/*
 * Turns the page's bridge text into a command name and its arguments. Every malformed case becomes
 * a BridgeRefusal, including a JSON syntax error.
 */
#include "bridge_message.hpp"

#include <utility>

#include "commands.hpp"
#include "kavrol/boundary/json_read.hpp"

namespace kavrol::host {

BridgeMessage readBridgeMessage(std::string_view text) {
  Json parsed;
  try {
    parsed = api::readJson(text);
  } catch (const api::JsonSyntaxError& e) {
    throw BridgeRefusal(std::string("bridge: malformed message: ") + e.what());
  }
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    throw BridgeRefusal("bridge: malformed message, expected {cmd: string, args?: object}");
  }
  BridgeMessage message{.command = parsed["cmd"].get<std::string>(), .args = nullptr};
  // args is kept as sent, of any JSON type. Each command checks its own shape.
  if (auto args = parsed.find("args"); args != parsed.end()) message.args = std::move(*args);
  return message;
}

}  // namespace kavrol::host
