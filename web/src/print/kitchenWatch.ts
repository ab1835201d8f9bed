// What a tap sent to the kitchen or took back from it, read from the order
// before and after the tap's events with the core's rule, the one the hub
// uses for its own tickets.
import type { OrderLine, PosEvent } from '../core/events';
import { kitchenChange } from '../core/kitchen';
import type { OrderMap, OrderState } from '../core/orders';

export interface Sending {
  event: PosEvent;
  order: OrderState;
  lineIds: string[];
}

export interface Cancelling {
  event: PosEvent;
  order: OrderState; // as it was before
  lines: OrderLine[];
  wholeOrder: boolean;
}

// Each event on its own, as the hub plans it.
export function kitchenChanges(
  before: OrderMap,
  after: OrderMap,
  events: readonly PosEvent[],
): { sendings: Sending[]; cancellings: Cancelling[] } {
  const sendings: Sending[] = [];
  const cancellings: Cancelling[] = [];
  for (const event of events) {
    const was = before[event.aggregate_id];
    const now = after[event.aggregate_id];
    const change = kitchenChange(was ?? null, now ?? null, event);
    if (!change) continue;
    if (change.kind === 'sending') sendings.push({ event, order: now!, lineIds: change.lineIds });
    else
      cancellings.push({
        event,
        order: was!,
        lines: was!.lines.filter((l) => change.lineIds.includes(l.lineId)),
        wholeOrder: change.wholeOrder,
      });
  }
  return { sendings, cancellings };
}
