/*
 * Turns a sign-in answer into a staff session and answers later questions about it: which token to
 * send, whether to refresh, and how a failed call is classified. The expiry is stored as `now`
 * plus expires_in seconds in milliseconds, so later calls must pass the same clock.
 */
#include "kavrol/staff/staff_session.hpp"

#include <cmath>

namespace kavrol {

namespace {

// An empty text counts as absent, just like a missing or non-text member.
std::optional<std::string> textOf(const Json& o, const char* key) {
  const auto it = o.find(key);
  return it != o.end() && it->is_string() && !it->get_ref<const std::string&>().empty()
             ? std::optional<std::string>(it->get<std::string>())
             : std::nullopt;
}

// Needs a boolean help_default and a known mode, or the result is none. Without a boolean
// help_enabled, Inherit takes the default, On gives true and Off gives false.
std::optional<HelpState> helpOf(const Json& answer) {
  const auto def = answer.find("help_default");
  const auto mode = textOf(answer, "help_mode");
  if (def == answer.end() || !def->is_boolean() || !mode) return std::nullopt;
  HelpState help;
  help.byDefault = def->get<bool>();
  if (*mode == "inherit")
    help.mode = HelpMode::Inherit;
  else if (*mode == "on")
    help.mode = HelpMode::On;
  else if (*mode == "off")
    help.mode = HelpMode::Off;
  else
    return std::nullopt;
  const auto enabled = answer.find("help_enabled");
  if (enabled != answer.end() && enabled->is_boolean())
    help.enabled = enabled->get<bool>();
  else
    help.enabled = help.mode == HelpMode::Inherit ? help.byDefault : help.mode == HelpMode::On;
  return help;
}

}  // namespace

std::optional<StaffSession> sessionFromAnswer(const Json& answer, std::int64_t now) {
  if (!answer.is_object()) return std::nullopt;
  const auto access = textOf(answer, "access_token");
  const auto refresh = textOf(answer, "refresh_token");
  const auto expiresIn = answer.find("expires_in");
  const auto employee = answer.find("employee");
  if (!access || !refresh || expiresIn == answer.end() || !expiresIn->is_number() || employee == answer.end() ||
      !employee->is_object()) {
    return std::nullopt;
  }
  const auto employeeId = textOf(*employee, "id");
  const double seconds = expiresIn->get<double>();
  // A fractional expiry is kept, so 1.5 seconds gives 1500 ms. Negative, non-finite or above 1e9
  // seconds is rejected.
  if (!employeeId || !std::isfinite(seconds) || seconds < 0 || seconds > 1e9) return std::nullopt;
  return StaffSession{*employeeId, *access, *refresh, now + static_cast<std::int64_t>(seconds * 1000), helpOf(answer)};
}

PushToken pushToken(const std::optional<StaffSession>& session, std::int64_t now) {
  if (!session) return {};
  PushToken out;
  if (now < session->expiresAt) out.token = session->accessToken;
  // After expiry the token is left empty. The difference is then negative, so a refresh is still
  // asked for.
  out.refresh = session->expiresAt - now <= SESSION_REFRESH_AHEAD_MS;
  return out;
}

std::optional<std::string> sessionFor(const std::optional<StaffSession>& session, std::string_view employeeId,
                                      std::int64_t now) {
  if (!session || session->employeeId != employeeId || now >= session->expiresAt) return std::nullopt;
  return session->accessToken;
}

RefreshVerdict refreshVerdict(int status, std::string_view code) {
  // Only a 401 changes the session: DEVICE_REVOKED revokes it, and any other code clears it.
  if (status != 401) return RefreshVerdict::Keep;
  return code == "DEVICE_REVOKED" ? RefreshVerdict::Revoke : RefreshVerdict::Clear;
}

SignInFailure signInFailure(int status, std::string_view code) {
  // Status 0 is read as NoHub before any code is looked at.
  if (status == 0) return SignInFailure::NoHub;
  if (code == "CLOCK_SKEW") return SignInFailure::ClockSkew;
  if (code == "DEVICE_REVOKED" || code == "UNAUTHENTICATED") return SignInFailure::Revoked;
  return SignInFailure::Other;
}

}  // namespace kavrol
