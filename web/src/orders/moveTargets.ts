// Where picked dishes may go: the other orders that still have an open check
// (labelled by their place, in the order people read numbers) and the free
// tables of the floor, where a new order is opened for them.
import { compareTableNumber, floorView } from '../core/floor';
import { type OrderMap, type OrderState, isSettled, openCheckId } from '../core/orders';
import type { TableRow } from '../store/store';

export interface MoveTargets {
  orders: { orderId: string; label: string }[];
  tables: TableRow[];
}

export function moveTargets(
  order: OrderState,
  orders: OrderMap,
  tables: readonly TableRow[],
  placeOf: (order: OrderState) => string,
  now: number,
): MoveTargets {
  const others = Object.values(orders)
    .filter((o) => o.orderId !== order.orderId && !isSettled(o) && openCheckId(o) !== null)
    .map((o) => ({ orderId: o.orderId, label: placeOf(o) }))
    .sort((a, b) => compareTableNumber(a.label, b.label));
  const views = floorView([...tables], orders, now);
  const free = tables
    .filter((t) => views[t.id]?.state === 'free' && !views[t.id].secondary && !order.tableIds.includes(t.id))
    .sort((a, b) => compareTableNumber(a.label, b.label));
  return { orders: others, tables: free };
}
