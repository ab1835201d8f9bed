// The hub session of a staff member: read from the hub's sign-in answer, its
// token for pushes with a refresh ahead of expiry, the own-session rule for
// permission-bearing calls, and what a failed sign-in or refresh means.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavrol/boundary/json.hpp"

namespace kavrol {

// A refresh starts when the token expires within this time.
inline constexpr std::int64_t SESSION_REFRESH_AHEAD_MS = 60'000;

enum class HelpMode { Inherit, On, Off };

struct HelpState {
  bool enabled = false;
  bool byDefault = false;  // "default" on the wire
  HelpMode mode = HelpMode::Inherit;
};

struct StaffSession {
  std::string employeeId;
  std::string accessToken;
  std::string refreshToken;
  std::int64_t expiresAt = 0;  // device ms
  std::optional<HelpState> help;
};

// The session of a sign-in or refresh answer received at `now`; none when the
// answer lacks a token, a refresh token, a lifetime or the employee id.
std::optional<StaffSession> sessionFromAnswer(const Json& answer, std::int64_t now);

struct PushToken {
  std::optional<std::string> token;  // none once expired
  bool refresh = false;              // start one background refresh
};
PushToken pushToken(const std::optional<StaffSession>& session, std::int64_t now);

// The access token only when the session belongs to exactly this employee and
// has not expired.
std::optional<std::string> sessionFor(const std::optional<StaffSession>& session, std::string_view employeeId,
                                      std::int64_t now);

// A refused refresh: revoke the device, clear the session, or keep it.
enum class RefreshVerdict { Revoke, Clear, Keep };
RefreshVerdict refreshVerdict(int status, std::string_view code);

// A failed background sign-in: what the link reports.
enum class SignInFailure { NoHub, ClockSkew, Revoked, Other };
SignInFailure signInFailure(int status, std::string_view code);

}  // namespace kavrol
