// Rebuilding the open orders from events: at start-up over the hub-confirmed
// base with the events still in the local queue, when other terminals' events
// arrive, and when actions held for approval are released. One code path for
// all three.
//
// The same event may reach the replay more than once (own events coming back
// from the hub, events acknowledged but not yet removed from the queue), so
// every event's effect applies once:
//   - within one replay, an event whose id was already applied is skipped;
//   - events the caller knows to be inside the base already (their ids given
//     as `applied`) are skipped;
//   - and every effect is guarded so that a repeat over a state that already
//     holds it changes nothing (a line, check or payment id already present,
//     a merge whose source is gone).
//
// Payload values are read defensively: a text counts only if it is text, an
// integer only if it is a whole number, a list of texts keeps its texts. An
// event whose required values are missing, or whose guard fails, changes
// nothing; an unknown type is ignored.
#pragma once

#include <span>
#include <string>

#include "kavrol/events/event.hpp"
#include "kavrol/orders/order_state.hpp"

namespace kavrol {

// Applies the events strictly in the given order to a copy of `base`.
OrderMap replayOrders(std::span<const PosEvent> events, const OrderMap& base = {},
                      std::span<const std::string> applied = {});

}  // namespace kavrol
