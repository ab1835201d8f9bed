// The page's message to the host, as JSON text {cmd: string, args?: value}.
// It is read as the core reads its arguments: nesting deeper than the core
// takes is refused instead of exhausting the stack, and text must be
// well-formed Unicode, so a lone UTF-16 surrogate refuses the call rather
// than being stored as something the page never sent.
#pragma once

#include <string>
#include <string_view>

#include "kavrol/boundary/json.hpp"

namespace kavrol::host {

struct BridgeMessage {
  std::string command;
  Json args;  // null when the message has none
};

// Throws BridgeRefusal: "bridge: malformed message: <what> at byte <n>" for
// text that is not such JSON, "bridge: malformed message, expected ..." for
// JSON of another shape.
BridgeMessage readBridgeMessage(std::string_view text);

}  // namespace kavrol::host
