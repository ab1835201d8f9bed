// The event envelope. Every change made on the terminal travels as a PosEvent:
// built and stamped here, queued in the store, pushed to the hub. The wire
// names are the hub's (snake_case) and the object is sent as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kavrol/boundary/enum_names.hpp"
#include "kavrol/boundary/json.hpp"
#include "kavrol/events/ids.hpp"

namespace kavrol {

// The kind of thing an event changes. "system" is for device-level events
// that belong to no order.
enum class AggregateType {
  Order,
  Check,
  Payment,
  Table,
  Reservation,
  Banquet,
  Shift,
  Fiscal,
  Kds,
  Inventory,
  Payroll,
  System,
};

template <>
struct EnumNames<AggregateType> {
  static constexpr std::array<std::string_view, 12> names = {
      "order", "check",  "payment", "table",     "reservation", "banquet",
      "shift", "fiscal", "kds",     "inventory", "payroll",     "system",
  };
};

struct PosEvent {
  std::string id;    // UUID version 7 made when the event is built
  std::string type;  // e.g. "order.line_added"
  AggregateType aggregateType = AggregateType::Order;
  std::string aggregateId;
  std::string occurredAt;  // the terminal's clock, ISO 8601 UTC with ms; the hub never alters it
  Json payload = Json::object();
  std::string idempotencyKey;                     // fresh per event
  std::optional<std::string> employeeId;          // the acting employee
  std::optional<std::int64_t> deviceClockOffset;  // terminal minus hub, ms, when measured

  bool operator==(const PosEvent&) const = default;
};

// An event as read back from the store: its place in the send order and the
// attempts column (always 0 from the store).
struct QueuedEvent : PosEvent {
  std::int64_t seq = 0;
  std::int64_t attempts = 0;

  bool operator==(const QueuedEvent&) const = default;
};

// What every event constructor receives. The terminal shell keeps one up to
// date with the signed-in employee and the measured clock offset. The core has
// no clock and no random source: `now` (ms since 1970) and `random` are given
// by the host or the page (the system clock and the platform's cryptographic
// random source).
struct EventContext {
  std::optional<std::string> employeeId{};
  std::optional<std::int64_t> clockOffsetMs{};
  std::function<std::int64_t()> now;
  RandomSource random;
};

// Random bytes one event takes: its id and its idempotency key.
inline constexpr std::size_t EVENT_RANDOM_BYTES = 2 * UUIDV7_RANDOM_BYTES;

namespace event_text {
inline constexpr const char* NO_TIME_SOURCE = "EventContext: no time source";
}

// The stamping rule shared by every constructor: t = now(); id = UUID version 7
// of t; occurred_at = t as ISO 8601 text; a fresh idempotency key; employee_id
// and device_clock_offset only when the context has them.
PosEvent stampEvent(std::string type, AggregateType aggregateType, std::string aggregateId, Json payload,
                    const EventContext& context);

// Wire form: absent optional fields are left out, never null.
Json toJson(const PosEvent& event);
Json toJson(const QueuedEvent& event);

// Reads the wire form, e.g. a queued event handed back by the store. Throws
// RuleError naming the first missing or mistyped field; a null optional field
// counts as absent.
PosEvent posEventFromJson(const Json& wire);
QueuedEvent queuedEventFromJson(const Json& wire);

}  // namespace kavrol
