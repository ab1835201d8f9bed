/*
 * Builds the names, print keys and ids of kitchen, pass and void tickets by joining fixed prefixes
 * with event and station ids, then passing names to uuidFromName to get ids.
 */
#include "kavrol/printing/kitchen_ids.hpp"

#include "kavrol/events/ids.hpp"

namespace kavrol {

namespace {

// Parts are joined with no separator of their own; callers put the colons in as parts.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

}  // namespace

// A line with no course counts as course 1: nullopt gives 1, 3 gives 3.
std::int64_t courseNoOf(std::optional<std::int64_t> course) { return course.value_or(1); }

std::string kitchenTicketName(std::string_view firedEventId, std::string_view stationId, std::int64_t courseNo) {
  // For event E, station S and course 2 this gives "kds:E:S:2".
  return joined({"kds:", firedEventId, ":", stationId, ":", std::to_string(courseNo)});
}

std::string kitchenTicketId(std::string_view firedEventId, std::string_view stationId, std::int64_t courseNo) {
  return uuidFromName(kitchenTicketName(firedEventId, stationId, courseNo));
}

std::string kitchenPrintKey(std::string_view ticketId) { return joined({"kitchen:", ticketId}); }

std::string passTicketName(std::string_view firedEventId) { return joined({"pass:", firedEventId}); }

std::string passTicketId(std::string_view firedEventId) { return uuidFromName(passTicketName(firedEventId)); }

std::string passPrintKey(std::string_view passTicketId) { return joined({"pass:", passTicketId}); }

std::string voidTicketName(std::string_view voidEventId, std::string_view stationId) {
  return joined({"void:", voidEventId, ":", stationId});
}

std::string voidPassName(std::string_view voidEventId) { return joined({"void-pass:", voidEventId}); }

std::string voidPrintKey(std::string_view ticketName) { return joined({"voidprint:", ticketName}); }

// The key gets a further "print:" prefix before uuidFromName, so this id is not the one
// uuidFromName gives for the bare key.
std::string voidJobId(std::string_view printKey) { return uuidFromName(joined({"print:", printKey})); }

}  // namespace kavrol
