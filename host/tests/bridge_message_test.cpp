// Reading the page's messages to the host: their shape, and input the bridge
// must refuse with a clear text instead of crashing or storing it changed.
#include "bridge_message.hpp"

#include <gtest/gtest.h>

#include <string>

#include "commands.hpp"

namespace kavrol::host {
namespace {

std::string refusalOf(const std::string& text) {
  try {
    readBridgeMessage(text);
  } catch (const BridgeRefusal& e) {
    return e.what();
  }
  return "(accepted)";
}

std::string nested(std::size_t depth) {
  return R"({"cmd":"db_set_meta","args":{"key":"k","value":)" + std::string(depth, '[') + std::string(depth, ']') +
         "}}";
}

TEST(BridgeMessage, ReadsCommandAndArguments) {
  const BridgeMessage call = readBridgeMessage(R"({"cmd":"db_get_meta","args":{"key":"k","n":[1,-2,0.5]}})");
  EXPECT_EQ(call.command, "db_get_meta");
  EXPECT_EQ(call.args, Json::parse(R"({"key":"k","n":[1,-2,0.5]})"));
  EXPECT_EQ(readBridgeMessage(R"({"cmd":"db_queue_size"})").args, nullptr);
  // Surrogate pairs, as the page's JSON text escapes characters beyond the
  // Basic Multilingual Plane, arrive as UTF-8.
  EXPECT_EQ(readBridgeMessage(R"({"cmd":"app_log","args":{"line":"a\ud83d\ude00b"}})").args["line"],
            "a\xF0\x9F\x98\x80"
            "b");
  // Nesting as deep as the core takes still passes.
  EXPECT_EQ(readBridgeMessage(nested(250)).command, "db_set_meta");
}

TEST(BridgeMessage, RefusesWhatItCannotRead) {
  const std::pair<std::string, std::string> cases[] = {
      {nested(70'000), "bridge: malformed message: nesting too deep at byte 301"},
      {R"({"cmd":"app_log","args":{"line":"a\ud83db"}})",
       "bridge: malformed message: lone surrogate in a string at byte 40"},
      {R"({"cmd":"app_log","args":{"line":"\ude00"}})",
       "bridge: malformed message: lone surrogate in a string at byte 39"},
      {"{\"cmd\":\"app_log\",\"args\":{\"line\":\"\xED\xA0\xBD\"}}",
       "bridge: malformed message: ill-formed UTF-8 in a string at byte 33"},
      {R"({"cmd":"db_queue_size"} x)", "bridge: malformed message: unexpected text after the value at byte 24"},
      {"42", "bridge: malformed message, expected {cmd: string, args?: object}"},
      {"null", "bridge: malformed message, expected {cmd: string, args?: object}"},
      {R"({"cmd":7})", "bridge: malformed message, expected {cmd: string, args?: object}"},
      {R"({"args":{}})", "bridge: malformed message, expected {cmd: string, args?: object}"},
  };
  for (const auto& [text, refusal] : cases) EXPECT_EQ(refusalOf(text), refusal) << text.substr(0, 60);
}

}  // namespace
}  // namespace kavrol::host
