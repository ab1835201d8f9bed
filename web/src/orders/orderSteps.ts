// The order actions of the tap path, each one step: the core's state function
// over the current state and the events that record it. A refusal of the core
// (the very same state back) gives no step, so nothing is sent.
import { currentCalc } from '../core/checkCalc';
import { type CourseGaps, sendToKitchen } from '../core/courses';
import {
  type EventContext,
  type VoidStage,
  lineAddedEvent,
  lineAddedPayload,
  lineNoteChangedEvent,
  lineQtyChangedEvent,
  lineVoidedEvent,
  orderCreatedEvent,
  orderDiscountedEvent,
  orderNoteChangedEvent,
} from '../core/events';
import {
  type LineItem,
  type OrderLine,
  type OrderState,
  addLine,
  discountOf,
  emptyOrder,
  openCheckId,
  voidLine,
  withCheckDiscount,
  withLineNote,
  withLineQty,
  withOrderNote,
} from '../core/orders';
import type { AreaRow } from '../store/store';
import { courseOrder } from './courseOrder';
import type { OrderStep } from './openOrders';

// The service charge frozen into a new table order: the area's own rate (0 is
// none), else the tenant's default.
export function areaServiceBp(area: AreaRow | undefined): number {
  const own = area?.serviceChargeBp;
  return typeof own === 'number' && Number.isInteger(own) && own >= 0 ? own : currentCalc().serviceChargeBp;
}

export interface NewTableOrder {
  orderId: string;
  checkId: string;
  tableIds: string[];
  guestCount: number;
  openedAt: number;
  serverId: string;
  orderNumber?: string;
  serviceChargeBp: number;
}

// A table opened with its guests: the order and its one order.created (the
// first check needs no check.created).
export function openTableStep(o: NewTableOrder, context: EventContext): OrderStep {
  const calc = { ...currentCalc(), serviceChargeBp: o.serviceChargeBp };
  const state = emptyOrder(o.orderId, o.checkId, o.tableIds, o.guestCount, o.openedAt, o.serverId, o.orderNumber, calc);
  const event = orderCreatedEvent(
    o.orderId,
    {
      check_id: o.checkId,
      table_ids: o.tableIds,
      guest_count: o.guestCount,
      server_id: o.serverId,
      ...(o.orderNumber ? { order_number: o.orderNumber } : {}),
      service_charge_bp: o.serviceChargeBp,
    },
    context,
  );
  return { state, events: [event] };
}

export function addLineStep(state: OrderState, item: LineItem, context: EventContext): OrderStep | null {
  const { state: next, line } = addLine(state, item);
  if (!line) return null;
  return { state: next, events: [lineAddedEvent(state.orderId, lineAddedPayload(line), context)] };
}

// Another portion with the same content as `line` (dish, price, tax,
// modifiers, station, course, note, takeaway mark), without its discount.
export function againStep(state: OrderState, line: OrderLine, lineId: string, context: EventContext): OrderStep | null {
  const item: LineItem = {
    lineId,
    menuItemId: line.menuItemId,
    name: line.name,
    unitPrice: line.unitPrice,
    taxRateBp: line.taxRateBp,
    checkId: line.checkId,
    ...(line.modifiers?.length ? { modifiers: line.modifiers } : {}),
    ...(line.prepStationId ? { prepStationId: line.prepStationId } : {}),
    ...(line.courseNo !== undefined ? { courseNo: line.courseNo } : {}),
    ...(line.note ? { note: line.note } : {}),
    ...(line.takeaway ? { takeaway: true } : {}),
  };
  return addLineStep(state, item, context);
}

export function qtyStep(state: OrderState, lineId: string, qty: number, context: EventContext): OrderStep | null {
  const next = withLineQty(state, lineId, qty);
  if (next === state) return null;
  return { state: next, events: [lineQtyChangedEvent(state.orderId, { line_id: lineId, qty }, context)] };
}

export interface VoidInput {
  stage: VoidStage;
  reason?: string;
  authorizedBy?: string;
}

// Each line voided in turn; one order.line_voided per line that changed.
export function voidStep(
  state: OrderState,
  lineIds: readonly string[],
  v: VoidInput,
  context: EventContext,
): OrderStep | null {
  let next = state;
  const events = [];
  for (const lineId of lineIds) {
    const after = voidLine(next, lineId, v.stage);
    if (after === next) continue;
    next = after;
    events.push(
      lineVoidedEvent(
        state.orderId,
        {
          line_id: lineId,
          stage: v.stage,
          ...(v.reason ? { reason: v.reason } : {}),
          ...(v.authorizedBy ? { authorized_by: v.authorizedBy } : {}),
        },
        context,
      ),
    );
  }
  return events.length ? { state: next, events } : null;
}

// The trimmed note on every line whose note differs; an empty text clears.
export function lineNoteStep(
  state: OrderState,
  lineIds: readonly string[],
  text: string,
  context: EventContext,
): OrderStep | null {
  const note = text.trim();
  let next = state;
  const events = [];
  for (const lineId of lineIds) {
    const line = next.lines.find((l) => l.lineId === lineId);
    if (!line || (line.note ?? '') === note) continue;
    const after = withLineNote(next, lineId, note);
    if (after === next) continue;
    next = after;
    events.push(lineNoteChangedEvent(state.orderId, { line_id: lineId, ...(note ? { note } : {}) }, context));
  }
  return events.length ? { state: next, events } : null;
}

export function orderNoteStep(state: OrderState, text: string, context: EventContext): OrderStep | null {
  const note = text.trim();
  if ((state.note ?? '') === note) return null;
  const next = withOrderNote(state, note);
  if (next === state) return null;
  return { state: next, events: [orderNoteChangedEvent(state.orderId, note ? { note } : {}, context)] };
}

// ---- Check discount ------------------------------------------------------------

// The percents offered when the owner has no discount catalogue; 0 is none.
export const DEFAULT_DISCOUNTS_BP: readonly number[] = [0, 500, 1_000, 1_500, 2_000];

// A discount is given only on an order of one check that is still open.
export const discountOpen = (state: OrderState): boolean =>
  state.checks.length === 1 && state.checks[0].status === 'open';

// The percent on the check now: 0 without a discount, −1 for an amount (so
// that choosing 0 removes it).
export function currentPercentBp(state: OrderState): number {
  const d = discountOf(state);
  if (!d) return 0;
  return d.type === 'percent' ? (d.valueBp ?? 0) : -1;
}

// order.discounted on the first open check: a percent above 0 sets it, 0 removes it.
export function checkDiscountStep(
  state: OrderState,
  percentBp: number,
  authorizedBy: string,
  context: EventContext,
): OrderStep | null {
  const checkId = openCheckId(state);
  if (checkId === null || !discountOpen(state) || percentBp === currentPercentBp(state)) return null;
  const next = withCheckDiscount(state, checkId, percentBp > 0 ? { type: 'percent', valueBp: percentBp } : null);
  if (next === state) return null;
  const event = orderDiscountedEvent(
    state.orderId,
    { type: 'percent', value_bp: percentBp, check_id: checkId, authorized_by: authorizedBy },
    context,
  );
  return { state: next, events: [event] };
}

// "Send to kitchen": timers for the later courses, order.fired for the lines
// that go now; the fired lines also go to the kitchen printing hand-off.
export function sendStep(
  state: OrderState,
  gaps: CourseGaps,
  context: EventContext,
): (OrderStep & { firedLineIds: string[] }) | null {
  const step = sendToKitchen(courseOrder(state), gaps, context);
  return step && step.events.length ? step : null;
}
