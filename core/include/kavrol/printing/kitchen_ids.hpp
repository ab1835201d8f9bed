// Identifiers and idempotency keys of kitchen, pass and cancellation tickets.
// The hub derives the same texts from the same events: a ticket the terminal
// printed while the hub was away is recognised when it is reported later, and
// is never printed a second time. One character of difference here would make
// the kitchen cook a dish twice, so these formulas never change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavrol {

// A line without a chosen course is course 1 on both sides.
std::int64_t courseNoOf(std::optional<std::int64_t> course);

// "kds:" + fired event id + ":" + station id + ":" + course number.
std::string kitchenTicketName(std::string_view firedEventId, std::string_view stationId, std::int64_t courseNo);
std::string kitchenTicketId(std::string_view firedEventId, std::string_view stationId, std::int64_t courseNo);
// "kitchen:" + ticket id.
std::string kitchenPrintKey(std::string_view ticketId);

// "pass:" + fired event id.
std::string passTicketName(std::string_view firedEventId);
std::string passTicketId(std::string_view firedEventId);
// "pass:" + pass ticket id.
std::string passPrintKey(std::string_view passTicketId);

// "void:" + cancellation event id + ":" + station id.
std::string voidTicketName(std::string_view voidEventId, std::string_view stationId);
// "void-pass:" + cancellation event id.
std::string voidPassName(std::string_view voidEventId);
// "voidprint:" + a cancellation or pass cancellation name.
std::string voidPrintKey(std::string_view ticketName);
// The print job of a cancellation ticket: the name-based id of "print:" + key.
std::string voidJobId(std::string_view printKey);

}  // namespace kavrol
