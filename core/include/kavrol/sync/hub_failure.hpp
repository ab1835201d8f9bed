// How the terminal reads an answer of the hub, and how it tells a failure
// apart: the hub could not be reached (offline, an expected state of an
// offline-first terminal) or the hub answered with an error code. The page
// does the sending; what an answer means is decided here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavrol/boundary/enum_names.hpp"
#include "kavrol/boundary/json.hpp"

namespace kavrol {

// Codes the client makes itself.
inline constexpr std::string_view CODE_BODY_READ = "BODY_READ";
inline constexpr std::string_view CODE_BAD_RESPONSE = "BAD_RESPONSE";

// The hub answered, but not with success.
struct ApiFailure {
  std::int64_t status = 0;
  std::string code;
  std::string message;
  std::optional<Json> details;
};

enum class AnswerKind { Ok, Api, Offline };

// One answer read: the parsed value (null for an empty body), an ApiFailure,
// or "the hub counts as unreachable" (a proxy or a restarting hub: 502 and up
// without a hub error body).
struct HubAnswer {
  AnswerKind kind = AnswerKind::Ok;
  Json value;
  ApiFailure error;
};

HubAnswer classifyAnswer(std::int64_t status, std::string_view statusText, std::string_view body);

// Any failure of a call to the hub, as the sync rules see it. NoServer: the
// device is not linked (no address); NoSession: nobody is signed in, nothing
// was sent; Other: a fault outside the exchange (a store write, a bug).
enum class FailureKind { Offline, Api, NoServer, NoSession, Other };

template <>
struct EnumNames<FailureKind> {
  static constexpr std::array<std::string_view, 5> names = {"offline", "api", "no-server", "no-session", "other"};
};

struct HubFailure {
  FailureKind kind = FailureKind::Other;
  std::int64_t status = 0;  // Api only
  std::string code;         // Api only
  std::string message;      // Api only: the hub's message
};

// True for offline, and for a hub answer of 500 and above or 401 (a staff
// session that expired while the device is alive: the link renews it).
bool worthRetrying(const HubFailure& failure);

// One level of an error chain as the page sees it: the error's name (or the
// kind of value), its message (or its text form), and whether it is a JSON
// parser error.
struct CauseLevel {
  std::string name;
  std::string message;
  bool jsonSyntax = false;
};

inline constexpr std::size_t CAUSE_OWN_MAX = 160;
inline constexpr std::size_t CAUSE_MAX = 240;

// The first `max` characters of a text (code points, never a cut sequence).
std::string cutText(const std::string& text, std::size_t max);

// The one text in which an error reaches a log or a "Details" line: each
// level "name: message" cut to 160 characters, joined by " ← ", the whole cut
// to 240. A parser message keeps only its "position N" part, since parser
// messages may quote the answer (hashes, keys).
std::string describeCause(std::span<const CauseLevel> chain);

}  // namespace kavrol
