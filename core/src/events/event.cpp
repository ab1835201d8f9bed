/*
 * Builds PosEvent records from an event context, and converts them to and from their snake_case
 * JSON wire form, as well as the QueuedEvent form, which adds seq and attempts. stampEvent reads
 * the context's clock once and uses that one time for occurred_at, the event id and the
 * idempotency key, drawing random bytes for the two identifiers from the same source in that
 * order. When parsing, a null field counts as absent, and each bad field raises a RuleError that
 * names it.
 */
#include "kavrol/events/event.hpp"

#include "kavrol/money/money.hpp"
#include "kavrol/text/utc_time.hpp"

namespace kavrol {

namespace {

[[noreturn]] void badField(const char* name, const char* expected) {
  throw RuleError(std::string("PosEvent: ") + name + " must be " + expected);
}

const Json* field(const Json& wire, const char* name) {
  const auto found = wire.find(name);
  // Returns nullptr for both an absent field and a JSON null, so callers treat the two alike.
  return found == wire.end() || found->is_null() ? nullptr : &*found;
}

std::string requiredText(const Json& wire, const char* name) {
  const Json* value = field(wire, name);
  if (!value || !value->is_string()) badField(name, "text");
  return value->get<std::string>();
}

std::optional<std::int64_t> optionalInteger(const Json& wire, const char* name) {
  const Json* value = field(wire, name);
  if (!value) return std::nullopt;
  // Only JSON integers are accepted; a float such as 5.0 is refused.
  if (!value->is_number_integer()) badField(name, "an integer");
  return value->get<std::int64_t>();
}

std::int64_t requiredInteger(const Json& wire, const char* name) {
  const auto value = optionalInteger(wire, name);
  if (!value) badField(name, "an integer");
  return *value;
}

}  // namespace

PosEvent stampEvent(std::string type, AggregateType aggregateType, std::string aggregateId, Json payload,
                    const EventContext& context) {
  // An event cannot be stamped without a clock, so a context with no now function is a RuleError.
  if (!context.now) throw RuleError(event_text::NO_TIME_SOURCE);
  // Read once, so the time in occurred_at, in the id and in the key always agree.
  const std::int64_t t = context.now();
  PosEvent event;
  event.occurredAt = formatUtcMs(t);
  // The id draws its random bytes first and the idempotency key draws the next ones, so both
  // identifiers consume the same stream in turn.
  event.id = uuidv7(t, context.random);
  event.type = std::move(type);
  event.aggregateType = aggregateType;
  event.aggregateId = std::move(aggregateId);
  event.payload = std::move(payload);
  event.idempotencyKey = idempotencyKey(t, context.random);
  event.employeeId = context.employeeId;
  event.deviceClockOffset = context.clockOffsetMs;
  return event;
}

Json toJson(const PosEvent& event) {
  Json wire = {
      {"id", event.id},
      {"type", event.type},
      {"aggregate_type", nameOf(event.aggregateType)},
      {"aggregate_id", event.aggregateId},
      {"occurred_at", event.occurredAt},
      {"payload", event.payload},
      {"idempotency_key", event.idempotencyKey},
  };
  // Optional fields are left out of the object instead of being written as null.
  if (event.employeeId) wire["employee_id"] = *event.employeeId;
  if (event.deviceClockOffset) wire["device_clock_offset"] = *event.deviceClockOffset;
  return wire;
}

Json toJson(const QueuedEvent& event) {
  // Builds the plain event object first, then adds the two queue fields to it.
  Json wire = toJson(static_cast<const PosEvent&>(event));
  wire["seq"] = event.seq;
  wire["attempts"] = event.attempts;
  return wire;
}

PosEvent posEventFromJson(const Json& wire) {
  if (!wire.is_object()) throw RuleError("PosEvent: an event must be a JSON object");
  PosEvent event;
  event.id = requiredText(wire, "id");
  event.type = requiredText(wire, "type");
  const auto aggregateType = enumFrom<AggregateType>(requiredText(wire, "aggregate_type"));
  if (!aggregateType) badField("aggregate_type", "a known aggregate type");
  event.aggregateType = *aggregateType;
  event.aggregateId = requiredText(wire, "aggregate_id");
  event.occurredAt = requiredText(wire, "occurred_at");
  const auto payload = wire.find("payload");
  // payload must be present but may be any JSON value, null included, because it is looked up
  // directly and not through field.
  if (payload == wire.end()) badField("payload", "present");
  event.payload = *payload;
  event.idempotencyKey = requiredText(wire, "idempotency_key");
  if (const Json* employee = field(wire, "employee_id")) {
    if (!employee->is_string()) badField("employee_id", "text");
    event.employeeId = employee->get<std::string>();
  }
  event.deviceClockOffset = optionalInteger(wire, "device_clock_offset");
  return event;
}

QueuedEvent queuedEventFromJson(const Json& wire) {
  QueuedEvent queued;
  // The PosEvent part is filled through a base-class reference, and then the two queue fields are
  // read; both are required integers.
  static_cast<PosEvent&>(queued) = posEventFromJson(wire);
  queued.seq = requiredInteger(wire, "seq");
  queued.attempts = requiredInteger(wire, "attempts");
  return queued;
}

}  // namespace kavrol
