// "Guest count" of an open order, from the table's action sheet: the counts
// offered go up to the first table's seats (twelve when unknown), and never
// below the count the order has now. The same count changes nothing.
import { type EventContext, guestsChangedEvent } from '../core/events';
import { type OrderState, withGuestCount } from '../core/orders';
import { guestMaximum } from '../orders/guestCount';
import type { OrderStep } from '../orders/openOrders';
import type { TableRow } from '../store/store';

export function guestEditMaximum(order: OrderState, tables: readonly TableRow[]): number {
  const first = tables.find((t) => t.id === order.tableIds[0]);
  return Math.max(guestMaximum(first?.seats), order.guestCount);
}

// The order with its new count and the event that says so; null when nothing changes.
export function guestsStep(order: OrderState, guests: number, context: EventContext): OrderStep | null {
  if (guests === order.guestCount) return null;
  const state = withGuestCount(order, guests);
  if (state === order) return null;
  return { state, events: [guestsChangedEvent(order.orderId, { guest_count: guests }, context)] };
}
