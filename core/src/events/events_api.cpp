// The event catalogue at the JSON boundary. Payload records come in with the
// hub's snake_case names (the same as in the event), order lines in the store's
// camelCase shape; every call ends with the caller's event context
// ({"employeeId"?, "clockOffsetMs"?, "now", "random"}). Events go out in their
// wire form.
#include "boundary/event_args.hpp"
#include "events/wire_schema.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/events/order_events.hpp"
#include "kavrol/events/payload_check.hpp"

namespace kavrol::api {

namespace {

// Reads a typed payload record from one positional argument, naming it "argument N" in any error.
template <class R>
R recordArg(const Json& args, std::size_t index) {
  return wire::readRecord<R>(arg(args, index), "argument " + std::to_string(index + 1));
}

// Keeps the builders' event order in the output array.
Json batchJson(const std::vector<PosEvent>& batch) {
  Json out = Json::array();
  for (const PosEvent& e : batch) out.push_back(toJson(e));
  return out;
}

// [aggregate id, payload, context]
template <class P, PosEvent (*build)(std::string, const P&, const EventContext&)>
Json onAggregate(const Json& a) {
  // Arguments are [aggregate id, payload, context]; each reader throws an InputError that names
  // the position of a bad argument.
  return toJson(build(textArg(a, 0), recordArg<P>(a, 1), contextArg(a, 2)));
}

// [payload, context]: the aggregate id is inside the payload.
template <class P, PosEvent (*build)(const P&, const EventContext&)>
Json inPayload(const Json& a) {
  return toJson(build(recordArg<P>(a, 0), contextArg(a, 1)));
}

// Reads a JSON list of texts through wire::readValue.
std::vector<std::string> textListArg(const Json& args, std::size_t index) {
  std::vector<std::string> list;
  wire::readValue(arg(args, index), list, "argument " + std::to_string(index + 1));
  return list;
}

// Arguments are [device id, action, manager employee id, time, random]: a bare time and random
// bytes instead of an event context.
Json appControl(const Json& a) {
  AppControlAction action;
  wire::readValue(arg(a, 1), action, "argument 2");
  return toJson(appControlEvent(textArg(a, 0), action, textArg(a, 2), timeArg(a, 3), randomArg(a, 4)));
}

// [payment id, payment.captured payload, lock the check first, closing totals or null, context]
Json payment(const Json& a) {
  // The lock flag is read into a bool through wire::readValue.
  bool lockCheck = false;
  wire::readValue(arg(a, 2), lockCheck, "argument 3");
  std::optional<CheckTotals> closing;
  // A null closing total means the batch ends with the payment event, with no check.closed.
  if (!arg(a, 3).is_null()) closing = recordArg<CheckTotals>(a, 3);
  return batchJson(
      paymentEvents(textArg(a, 0), recordArg<PaymentCapturedPayload>(a, 1), lockCheck, closing, contextArg(a, 4)));
}

// CheckTotals out of a whole CalcResult in its wire form.
Json totalsOf(const Json& a) { return wire::writeValue(wire::readRecord<CheckTotals>(arg(a, 0), "argument 1", false)); }

// Maps each callable name to its handler, and each handler receives the whole argument array.
// Lambdas cover the calls whose argument shapes fit neither template.
const Entry EVENTS[] = {
    {"lineAddedPayload",
     [](const Json& a) -> Json { return wire::writeValue(lineAddedPayload(recordArg<OrderLine>(a, 0))); }},
    {"customLineAddedPayload",
     [](const Json& a) -> Json { return wire::writeValue(customLineAddedPayload(recordArg<OrderLine>(a, 0))); }},
    {"checkTotalsOf", totalsOf},
    {"orderCreatedEvent", onAggregate<OrderCreatedPayload, orderCreatedEvent>},
    {"lineAddedEvent", onAggregate<LineAddedPayload, lineAddedEvent>},
    {"lineVoidedEvent", onAggregate<LineVoidedPayload, lineVoidedEvent>},
    {"orderFiredEvent", onAggregate<OrderFiredPayload, orderFiredEvent>},
    {"courseScheduledEvent", onAggregate<CourseScheduledPayload, courseScheduledEvent>},
    {"courseFiredEvent", onAggregate<CourseFiredPayload, courseFiredEvent>},
    {"lineCourseChangedEvent", onAggregate<LineCourseChangedPayload, lineCourseChangedEvent>},
    {"serverAddedEvent", onAggregate<ServerAddedPayload, serverAddedEvent>},
    {"serverSharesSetEvent", onAggregate<ServerSharesSetPayload, serverSharesSetEvent>},
    {"orderDiscountedEvent", onAggregate<OrderDiscountedPayload, orderDiscountedEvent>},
    {"lineDiscountedEvent", onAggregate<LineDiscountedPayload, lineDiscountedEvent>},
    {"lineNoteChangedEvent", onAggregate<LineNoteChangedPayload, lineNoteChangedEvent>},
    {"lineTakeawaySetEvent", onAggregate<LineTakeawaySetPayload, lineTakeawaySetEvent>},
    {"lineMovedEvent", onAggregate<LineMovedPayload, lineMovedEvent>},
    {"linesMovedEvent", onAggregate<LinesMovedPayload, linesMovedEvent>},
    {"lineQtyChangedEvent", onAggregate<LineQtyChangedPayload, lineQtyChangedEvent>},
    {"lineCompedEvent", onAggregate<LineCompedPayload, lineCompedEvent>},
    {"orderNoteChangedEvent", onAggregate<OrderNoteChangedPayload, orderNoteChangedEvent>},
    {"guestSetEvent", onAggregate<GuestSetPayload, guestSetEvent>},
    {"guestsChangedEvent", onAggregate<GuestsChangedPayload, guestsChangedEvent>},
    {"orderMergedEvent", inPayload<OrderMergedPayload, orderMergedEvent>},
    {"customLineAddedEvent", onAggregate<CustomLineAddedPayload, customLineAddedEvent>},
    {"orderCancelledEvent", onAggregate<OrderCancelledPayload, orderCancelledEvent>},
    {"tableJoinedEvent", onAggregate<TablePayload, tableJoinedEvent>},
    {"tableLeftEvent", onAggregate<TablePayload, tableLeftEvent>},
    {"checkCreatedEvent", inPayload<CheckCreatedPayload, checkCreatedEvent>},
    {"checkSplitEvent", onAggregate<CheckSplitPayload, checkSplitEvent>},
    {"checkLockedEvent",
     [](const Json& a) -> Json { return toJson(checkLockedEvent(textArg(a, 0), contextArg(a, 1))); }},
    {"paymentCapturedEvent", onAggregate<PaymentCapturedPayload, paymentCapturedEvent>},
    {"paymentVoidedEvent", onAggregate<PaymentVoidedPayload, paymentVoidedEvent>},
    {"checkClosedEvent", onAggregate<CheckClosedPayload, checkClosedEvent>},
    {"refundIssuedEvent", inPayload<RefundIssuedPayload, refundIssuedEvent>},
    {"checkReopenedEvent", inPayload<CheckReopenedPayload, checkReopenedEvent>},
    {"appControlEvent", appControl},
    {"paymentEvents", payment},
    {"moveLinesToNewOrderEvents",
     [](const Json& a) -> Json {
       // Arguments are [source order id, new order id, new order payload, line ids, context].
       return batchJson(moveLinesToNewOrderEvents(textArg(a, 0), textArg(a, 1), recordArg<OrderCreatedPayload>(a, 2),
                                                  textListArg(a, 3), contextArg(a, 4)));
     }},
    {"payloadProblem",
     [](const Json& a) -> Json {
       // Arguments are [event type, payload]; returns the problem text, or null when
       // payloadProblem finds none.
       const auto problem = payloadProblem(textArg(a, 0), arg(a, 1));
       return problem ? Json(*problem) : Json();
     }},
    {"moveOrderEvents",
     [](const Json& a) -> Json {
       // Arguments are [order id, new table id, old table ids, context].
       return batchJson(moveOrderEvents(textArg(a, 0), textArg(a, 1), textListArg(a, 2), contextArg(a, 3)));
     }},
};

}  // namespace

// Returns a view over the static table, which lives for the whole program.
std::span<const Entry> eventsFunctions() { return EVENTS; }

}  // namespace kavrol::api
