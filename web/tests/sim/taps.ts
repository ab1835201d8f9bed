// The waiter's taps, chosen by the seeded generator: open a table, add a dish,
// change a quantity, void an unsent line, pay the whole check by card. Each
// tap changes the screen's order state and hands its events to the queue,
// as the order and payment screens do.
import {
  type EventContext,
  lineAddedEvent,
  lineAddedPayload,
  lineQtyChangedEvent,
  lineVoidedEvent,
  orderCreatedEvent,
  type PosEvent,
} from '../../src/core/events';
import {
  addLine,
  emptyOrder,
  openCheckId,
  type OrderState,
  paymentTotals,
  planPart,
  remainingOf,
  takePart,
  voidLine,
  withLineQty,
} from '../../src/core/orders';
import type { MenuItemRow } from '../../src/store/store';
import type { Rng } from '../scenario/prng';

export type TapKind = 'open' | 'add' | 'qty' | 'void' | 'pay';
const TAP_WEIGHTS: Record<TapKind, number> = { open: 2, add: 5, qty: 2, void: 1, pay: 1 };

// What a tap needs of the terminal it is made on.
export interface Desk {
  readonly name: string;
  // The open orders of this terminal's own tables, as its screen shows them.
  ownOrders(): OrderState[];
  readonly tables: readonly string[];
  readonly menu: readonly MenuItemRow[];
  context(): EventContext;
  // A new identifier (UUID version 7 at the terminal's time).
  newId(): string;
  // The next order number of this terminal.
  nextNumber(): string;
  commit(orderId: string, state: OrderState, events: PosEvent[]): void;
}

const nameOf = (item: MenuItemRow): string => (typeof item.name === 'string' ? item.name : item.name.uz);

// One tap; a description, or null when there was nothing to tap.
export function tap(desk: Desk, rng: Rng, only?: TapKind): string | null {
  const kind = only ?? rng.weighted(TAP_WEIGHTS);
  const orders = desk.ownOrders();
  if (kind === 'open' || orders.length === 0) return open(desk, rng);
  const order = rng.pick(orders);
  const lines = order.lines.filter((l) => l.status === 'new');
  if (kind === 'add' || lines.length === 0) return add(desk, rng, order);
  if (kind === 'qty') return changeQty(desk, rng, order, rng.pick(lines).lineId);
  if (kind === 'void') return voidOne(desk, order, rng.pick(lines).lineId);
  return pay(desk, order);
}

function open(desk: Desk, rng: Rng): string | null {
  const busy = new Set(desk.ownOrders().map((o) => o.tableIds[0]));
  const free = desk.tables.filter((t) => !busy.has(t));
  if (free.length === 0) return null;
  const table = rng.pick(free);
  const orderId = desk.newId();
  const checkId = desk.newId();
  const guests = rng.int(1, 6);
  const number = desk.nextNumber();
  const context = desk.context();
  const event = orderCreatedEvent(
    orderId,
    {
      check_id: checkId,
      table_ids: [table],
      guest_count: guests,
      order_number: number,
      ...(context.employeeId ? { server_id: context.employeeId } : {}),
    },
    context,
  );
  const state = emptyOrder(
    orderId,
    checkId,
    [table],
    guests,
    Date.parse(event.occurred_at),
    context.employeeId,
    number,
  );
  desk.commit(orderId, state, [event]);
  return `open ${number}`;
}

export function add(desk: Desk, rng: Rng, order: OrderState): string | null {
  if (desk.menu.length === 0) return null;
  const item = rng.pick(desk.menu);
  const qty = rng.int(1, 3);
  const { state, line } = addLine(
    order,
    {
      lineId: desk.newId(),
      menuItemId: item.id,
      name: nameOf(item),
      unitPrice: item.price,
      taxRateBp: item.taxRateBp ?? 0,
      ...(item.stationId ? { prepStationId: item.stationId } : {}),
      ...(item.courseNo ? { courseNo: item.courseNo } : {}),
    },
    qty,
  );
  if (!line) return null;
  desk.commit(order.orderId, state, [lineAddedEvent(order.orderId, lineAddedPayload(line), desk.context())]);
  return `add ${qty} × ${line.name} to ${order.orderNumber}`;
}

function changeQty(desk: Desk, rng: Rng, order: OrderState, lineId: string): string | null {
  const qty = rng.int(1, 5);
  const state = withLineQty(order, lineId, qty);
  if (state === order) return null;
  desk.commit(order.orderId, state, [lineQtyChangedEvent(order.orderId, { line_id: lineId, qty }, desk.context())]);
  return `qty ${qty} on ${order.orderNumber}`;
}

function voidOne(desk: Desk, order: OrderState, lineId: string): string | null {
  const state = voidLine(order, lineId, 'pre_send');
  if (state === order) return null;
  desk.commit(order.orderId, state, [
    lineVoidedEvent(order.orderId, { line_id: lineId, stage: 'pre_send' }, desk.context()),
  ]);
  return `void a line of ${order.orderNumber}`;
}

// The whole check by card in one go.
function pay(desk: Desk, order: OrderState): string | null {
  const checkId = openCheckId(order);
  if (!checkId) return null;
  const check = order.checks.find((c) => c.checkId === checkId);
  if (!check) return null;
  const remaining = remainingOf(paymentTotals(order, 'card', checkId).payable, check);
  if (remaining <= 0) return null;
  const plan = planPart('card', remaining, remaining, 0);
  if (!plan) return null;
  const taken = takePart(order, checkId, desk.newId(), plan, desk.context());
  if (!taken) return null;
  desk.commit(order.orderId, taken.state, taken.events);
  return `pay ${order.orderNumber} (${remaining})`;
}
