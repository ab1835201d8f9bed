/*
 * Sorts a hub's HTTP answer into a value, an offline state or an API error carrying status, code,
 * message and optional details, and decides which failures are worth retrying. It also turns a
 * chain of error causes into one bounded line, each level trimmed on its own and the whole trimmed
 * again. All length limits count UTF-8 code points, not bytes.
 */
#include "kavrol/sync/hub_failure.hpp"

#include <cctype>

#include "kavrol/text/utf8.hpp"

namespace kavrol {

namespace {

bool success(std::int64_t status) { return status >= 200 && status < 300; }

// Hubs and proxies in front of them answer 502, 503 and 504 while restarting.
constexpr std::int64_t UNREACHABLE_FROM = 502;

std::string text(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

// "position 12" out of a parser message, or nothing.
std::string positionPart(const std::string& message) {
  static constexpr std::string_view WORD = "position ";
  // Tries each occurrence of the word and returns the first that is followed by at least one
  // digit, so "at position 12." gives "position 12".
  for (std::size_t at = message.find(WORD); at != std::string::npos; at = message.find(WORD, at + 1)) {
    std::size_t end = at + WORD.size();
    while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
    if (end > at + WORD.size()) return message.substr(at, end - at);
  }
  return {};
}

}  // namespace

std::string cutText(const std::string& text, std::size_t max) {
  // Cutting decoded code points keeps multi-byte characters whole.
  if (utf8::length(text) <= max) return text;
  const std::u32string cps = utf8::decode(text);
  return utf8::encode(std::u32string_view(cps).substr(0, max));
}

HubAnswer classifyAnswer(std::int64_t status, std::string_view statusText, std::string_view body) {
  Json parsed;
  bool readable = true;
  if (!body.empty()) {
    // Parsing with exceptions off marks bad text as discarded; it is reset to null so the error
    // lookup below finds no object.
    parsed = Json::parse(body, nullptr, false);
    readable = !parsed.is_discarded();
    if (!readable) parsed = nullptr;
  }
  HubAnswer answer;
  if (success(status)) {
    // A 2xx answer with an unreadable body is an API error whose message carries the body length
    // in code points; an empty body counts as readable and yields a null value.
    if (!readable) {
      answer.kind = AnswerKind::Api;
      answer.error = {status, std::string(CODE_BAD_RESPONSE),
                      "JSON emas (" + std::to_string(utf8::length(body)) + " belgi)", std::nullopt};
      return answer;
    }
    answer.value = std::move(parsed);
    return answer;
  }
  const Json* error =
      parsed.is_object() && parsed.contains("error") && parsed["error"].is_object() ? &parsed["error"] : nullptr;
  // Without an error object, 502 and above reads as offline; 500 and 501 still become API errors.
  if (!error && status >= UNREACHABLE_FROM) {
    answer.kind = AnswerKind::Offline;
    return answer;
  }
  answer.kind = AnswerKind::Api;
  answer.error.status = status;
  // A member the body leaves out reads as empty (never `[]` on a const object).
  const auto member = [error](const char* key) {
    if (!error) return std::string();
    const auto found = error->find(key);
    return found == error->end() ? std::string() : text(*found);
  };
  const std::string code = member("code");
  const std::string message = member("message");
  // Fallbacks: a 404 with no error code becomes "HTTP_404", and a missing message takes the status
  // text.
  answer.error.code = code.empty() ? "HTTP_" + std::to_string(status) : code;
  answer.error.message = message.empty() ? std::string(statusText) : message;
  if (error && error->contains("details") && (*error)["details"].is_object())
    answer.error.details = (*error)["details"];
  return answer;
}

bool worthRetrying(const HubFailure& failure) {
  if (failure.kind == FailureKind::Offline) return true;
  if (failure.kind != FailureKind::Api) return false;
  // Offline is always retried, API errors only for 5xx or 401, and every other kind never.
  return failure.status >= 500 || failure.status == 401;
}

std::string describeCause(std::span<const CauseLevel> chain) {
  std::string out;
  // Stops adding levels once the text reaches CAUSE_MAX; JSON syntax levels keep only their
  // position part, and a level with no message shows its name alone.
  for (std::size_t i = 0; i < chain.size() && utf8::length(out) < CAUSE_MAX; ++i) {
    const CauseLevel& level = chain[i];
    const std::string message = level.jsonSyntax ? positionPart(level.message) : level.message;
    const std::string own = cutText(message.empty() ? level.name : level.name + ": " + message, CAUSE_OWN_MAX);
    out += i == 0 ? own : " ← " + own;
  }
  return cutText(out, CAUSE_MAX);
}

}  // namespace kavrol
