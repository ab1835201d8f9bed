// Identifier functions at the JSON boundary.
#include "boundary/event_args.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/events/ids.hpp"

namespace kavrol::api {

namespace {

// Handlers read [time, random hex] or [name]. The random text is decoded again on each call, so
// separate calls never share a byte stream.
const Entry IDS[] = {
    {"uuidv7", [](const Json& a) -> Json { return uuidv7(timeArg(a, 0), randomArg(a, 1)); }},
    {"idempotencyKey", [](const Json& a) -> Json { return idempotencyKey(timeArg(a, 0), randomArg(a, 1)); }},
    {"uuidFromName", [](const Json& a) -> Json { return uuidFromName(textArg(a, 0)); }},
};

}  // namespace

std::span<const Entry> idsFunctions() { return IDS; }

}  // namespace kavrol::api
