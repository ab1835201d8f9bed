// Fuzzes the page's messages to the host up to the point where a command
// would run: the message is read and the command's arguments are checked and
// bound, and the bound job is dropped. No command touches the store, the
// network, a reader or the window here. The bridge refuses what it cannot take
// with its own message (BridgeRefusal); anything else escaping would end the
// program, so it stops the fuzzer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge_message.hpp"
#include "commands.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrol::host;
  try {
    const BridgeMessage message = readBridgeMessage(std::string_view(reinterpret_cast<const char*>(data), size));
    HostContext nothing;
    prepareCall(nothing, message.command, message.args);
  } catch (const BridgeRefusal&) {
  }
  return 0;
}
