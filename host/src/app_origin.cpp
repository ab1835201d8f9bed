#include "app_origin.hpp"

namespace kavrol::host {

bool isAppOrigin(std::string_view uri) {
  if (!uri.starts_with(APP_ORIGIN)) return false;
  const std::string_view rest = uri.substr(APP_ORIGIN.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string hostEventScript(std::string_view name, const Json& payload) {
  const std::string dispatcher = "window." + std::string(HOST_EVENT_DISPATCHER);
  // JSON text is a valid script literal, so neither value can break out.
  const auto literal = [](const Json& v) { return v.dump(-1, ' ', true, Json::error_handler_t::replace); };
  return "if (typeof " + dispatcher + " === 'function') " + dispatcher + "(" + literal(std::string(name)) + ", " +
         literal(payload) + ");";
}

}  // namespace kavrol::host
