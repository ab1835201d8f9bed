// What a tap sent to the kitchen or took back from it, read from the order
// before and after the tap's events (the same rule the hub uses: a sending's
// dishes are the ones that were new and are sent now; a cancellation's are
// the sent ones that are voided or gone now).
import type { OrderLine, PosEvent } from '../core/events';
import type { OrderMap, OrderState } from '../core/orders';

export const FIRING_EVENTS: readonly string[] = ['order.fired', 'course.fired'];
export const CANCELLING_EVENTS: readonly string[] = ['order.line_voided', 'order.cancelled'];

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

const lineOf = (order: OrderState | undefined, lineId: string) => order?.lines.find((l) => l.lineId === lineId);

const idsOf = (payload: unknown, name: string): string[] | null => {
  const value = typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>)[name] : null;
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : null;
};

// Each event on its own, as the hub plans it: a firing's dishes are those it
// names (all dishes sent by it when it names none), a void's its one dish.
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
    if (!was) continue;
    if (FIRING_EVENTS.includes(event.type) && now) {
      const named = idsOf(event.payload, 'line_ids');
      const lineIds = now.lines
        .filter((l) => l.status === 'sent' && lineOf(was, l.lineId)?.status === 'new')
        .map((l) => l.lineId)
        .filter((id) => !named || named.includes(id));
      if (lineIds.length) sendings.push({ event, order: now, lineIds });
    }
    if (CANCELLING_EVENTS.includes(event.type)) {
      const wholeOrder = event.type === 'order.cancelled';
      const lineId = wholeOrder ? null : (event.payload as { line_id?: unknown }).line_id;
      const lines = was.lines.filter(
        (l) =>
          l.status === 'sent' &&
          (wholeOrder || l.lineId === lineId) &&
          (!now || lineOf(now, l.lineId)?.status !== 'sent'),
      );
      if (lines.length) cancellings.push({ event, order: was, lines, wholeOrder });
    }
  }
  return { sendings, cancellings };
}
