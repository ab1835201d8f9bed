/*
 * Turns positional JSON arguments into what the identifier and event builders need: text,
 * whole-millisecond times, a random byte source and a full event context. Each public reader
 * fetches its argument with arg and validates it through a helper that contextArg also uses, so a
 * field inside the context is checked the same way as a top-level argument. Errors name "argument
 * N" or "argument N.field". The random source decodes its hex once and then hands bytes out in
 * order across calls.
 */
#include "boundary/event_args.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include "kavrol/money/money.hpp"

namespace kavrol::api {

namespace {

// Indices are zero-based but messages count from one, so index 0 is reported as "argument 1".
std::string argName(std::size_t index) { return "argument " + std::to_string(index + 1); }

std::int64_t toTime(const Json& v, const std::string& name) {
  // Accepts integers and floats but refuses NaN, infinities and any magnitude beyond
  // SAFE_INTEGER_MAX, so the conversion below works on a bounded value.
  if (!v.is_number() || !std::isfinite(v.get<double>()) ||
      std::fabs(v.get<double>()) > static_cast<double>(SAFE_INTEGER_MAX)) {
    throw InputError(name + " must be a time in ms");
  }
  // Integers pass through unchanged; a float is truncated toward zero, so 1500.9 becomes 1500 and
  // -2.5 becomes -2.
  return v.is_number_integer() ? v.get<std::int64_t>() : static_cast<std::int64_t>(std::trunc(v.get<double>()));
}

// Gives a hex digit's value in either case, or -1 for any other character, which the caller turns
// into an InputError.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

RandomSource randomFrom(const Json& v, const std::string& name) {
  if (!v.is_string()) throw InputError(name + " must be random bytes as hexadecimal text");
  const std::string& hex = v.get_ref<const std::string&>();
  // An odd length would leave half a byte, so text like "abc" is refused before any decoding.
  if (hex.size() % 2 != 0) throw InputError(name + " must be random bytes as hexadecimal text");
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // The first character of each pair is the high nibble, so "1f" becomes 0x1F (31).
    const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) throw InputError(name + " must be random bytes as hexadecimal text");
    bytes->push_back(std::uint8_t(hi << 4 | lo));
  }
  // Shared, so that a copied source still never hands out the same bytes twice.
  auto used = std::make_shared<std::size_t>(0);
  // The byte buffer and counter are captured by shared pointer and the name by value, so every
  // copy draws from one stream and errors still name the argument.
  return [bytes, used, name](std::span<std::uint8_t> out) {
    // Subtracting used first cannot underflow, because used only grows after this check passes.
    // Example: 20 bytes decoded and 10 drawn, a request for 16 finds 10 < 16 and throws.
    if (bytes->size() - *used < out.size()) {
      throw InputError(name + ": not enough random bytes (" + std::to_string(UUIDV7_RANDOM_BYTES) + " per identifier)");
    }
    // Copies the next out.size() bytes after those already handed out, then advances the shared
    // counter.
    std::copy_n(bytes->begin() + std::ptrdiff_t(*used), out.size(), out.begin());
    *used += out.size();
  };
}

}  // namespace

// Returns a copy of the string; any other JSON kind, null included, is an InputError.
std::string textArg(const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_string()) throw InputError(argName(index) + " must be text");
  return v.get<std::string>();
}

std::int64_t timeArg(const Json& args, std::size_t index) { return toTime(arg(args, index), argName(index)); }

RandomSource randomArg(const Json& args, std::size_t index) { return randomFrom(arg(args, index), argName(index)); }

// Unknown keys are rejected before any field is read, so a misspelt field fails instead of being
// silently ignored. employeeId and clockOffsetMs are optional, with null counting as absent; now
// and random are both required.
EventContext contextArg(const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  const std::string name = argName(index);
  if (!v.is_object()) throw InputError(name + " must be an event context object");
  for (const auto& [key, value] : v.items()) {
    if (key != "employeeId" && key != "clockOffsetMs" && key != "now" && key != "random") {
      throw InputError(name + "." + key + " is not a field of the event context");
    }
  }
  EventContext context;
  // An absent or null employeeId leaves the field empty; any other non-text kind is an error.
  if (const auto e = v.find("employeeId"); e != v.end() && !e->is_null()) {
    if (!e->is_string()) throw InputError(name + ".employeeId must be text");
    context.employeeId = e->get<std::string>();
  }
  if (const auto o = v.find("clockOffsetMs"); o != v.end() && !o->is_null()) {
    context.clockOffsetMs = toTime(*o, name + ".clockOffsetMs");
  }
  const auto now = v.find("now");
  // A present but null now still fails, inside toTime, because null is not a number.
  if (now == v.end()) throw InputError(name + ".now must be a time in ms");
  const std::int64_t t = toTime(*now, name + ".now");
  // The clock is frozen at the caller's reading, so every event stamped with this context carries
  // the same time t.
  context.now = [t] { return t; };
  const auto random = v.find("random");
  // A missing random is passed on as null, so randomFrom rejects it with its usual message.
  context.random = randomFrom(random == v.end() ? Json() : *random, name + ".random");
  return context;
}

}  // namespace kavrol::api
