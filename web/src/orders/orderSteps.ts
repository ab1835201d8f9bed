// The order actions of the tap path, each one step: the core's state function
// over the current state and the events that record it. A refusal of the core
// (the very same state back) gives no step, so nothing is sent.
import { currentCalc } from '../core/checkCalc';
import { type CourseGaps, sendToKitchen, withLineCourse } from '../core/courses';
import {
  type EventContext,
  type PosEvent,
  type VoidStage,
  checkCreatedEvent,
  lineAddedEvent,
  lineCompedEvent,
  lineCourseChangedEvent,
  lineDiscountedEvent,
  linesMovedEvent,
  lineAddedPayload,
  lineNoteChangedEvent,
  lineTakeawaySetEvent,
  lineQtyChangedEvent,
  lineVoidedEvent,
  orderCreatedEvent,
  orderDiscountedEvent,
  orderNoteChangedEvent,
  orderCancelledEvent,
} from '../core/events';
import {
  type CheckDiscount,
  type LineItem,
  type OrderLine,
  type OrderState,
  addLine,
  discountOf,
  emptyOrder,
  moveLines,
  openCheckId,
  splitByLines,
  voidLine,
  withCheckDiscount,
  withLineComp,
  withLineDiscount,
  withLineNote,
  withLineQty,
  withLineTakeaway,
  withOrderNote,
} from '../core/orders';
import type { AreaRow } from '../store/store';
import type { AccessStep } from './access';
import { courseOrder } from './courseOrder';
import type { OrderStep, OrdersStep } from './openOrders';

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

// A line placed on a given check says so: without `check_id` the hub puts it
// on the first open check, which after a split may be another one.
export function addLineStep(state: OrderState, item: LineItem, context: EventContext): OrderStep | null {
  const { state: next, line } = addLine(state, item);
  if (!line) return null;
  const payload = lineAddedPayload(line);
  const event = lineAddedEvent(state.orderId, item.checkId ? { ...payload, check_id: line.checkId } : payload, context);
  return { state: next, events: [event] };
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

// ---- Line discounts and gifts -------------------------------------------------------

// A reason typed for an amount discount or a gift: 3 to 200 characters, trimmed.
export const REASON_MIN = 3;
export const REASON_MAX = 200;
export const reasonFits = (text: string): boolean => {
  const n = [...text.trim()].length;
  return n >= REASON_MIN && n <= REASON_MAX;
};

// The step of the amount stepper: 10 000 so'm.
export const AMOUNT_STEP = 1_000_000;

// What a row discount asks for: a percent (0 removes), or an amount with its
// reason (one line only).
export type LineDiscountChoice =
  { type: 'percent'; valueBp: number } | { type: 'amount'; value: number; reason: string };

// The discount a line ends up with under the choice (null: none).
const discountAfter = (choice: LineDiscountChoice): CheckDiscount | null =>
  choice.type === 'percent'
    ? choice.valueBp > 0
      ? { type: 'percent', valueBp: choice.valueBp }
      : null
    : choice.value > 0
      ? { type: 'amount', value: choice.value }
      : null;

const sameDiscount = (a: CheckDiscount | undefined | null, b: CheckDiscount | null): boolean =>
  (a ?? null) === null || b === null
    ? (a ?? null) === b
    : a!.type === b.type &&
      (a!.type === 'percent'
        ? (a as { valueBp?: number }).valueBp === (b as { valueBp?: number }).valueBp
        : (a as { value?: number }).value === (b as { value?: number }).value);

// The row's percent now: 0 without a discount, −1 for an amount (so that
// choosing 0 removes it).
export function rowPercentBp(line: OrderLine): number {
  const d = line.discount;
  if (!d) return 0;
  return d.type === 'percent' ? (d.valueBp ?? 0) : -1;
}

// One order.line_discounted per line whose discount changes; an amount is
// only for a row of one line.
export function lineDiscountStep(
  state: OrderState,
  lineIds: readonly string[],
  choice: LineDiscountChoice,
  authorizedBy: string,
  context: EventContext,
): OrderStep | null {
  if (choice.type === 'amount' && (lineIds.length !== 1 || !reasonFits(choice.reason))) return null;
  const target = discountAfter(choice);
  let next = state;
  const events: PosEvent[] = [];
  for (const lineId of lineIds) {
    const line = next.lines.find((l) => l.lineId === lineId);
    if (!line || line.comped || sameDiscount(line.discount, target)) continue;
    const after = withLineDiscount(next, lineId, target);
    if (after === next) continue;
    next = after;
    const value =
      choice.type === 'percent'
        ? { type: 'percent' as const, value_bp: choice.valueBp }
        : { type: 'amount' as const, value: choice.value, reason: choice.reason.trim() };
    events.push(
      lineDiscountedEvent(state.orderId, { line_id: lineId, ...value, authorized_by: authorizedBy }, context),
    );
  }
  return events.length ? { state: next, events } : null;
}

// A gift dish given (with its reason) or taken back (no reason): one
// order.line_comped per line that changes.
export function compStep(
  state: OrderState,
  lineIds: readonly string[],
  comped: boolean,
  reason: string,
  authorizedBy: string | undefined,
  context: EventContext,
): OrderStep | null {
  if (comped && !reasonFits(reason)) return null;
  let next = state;
  const events: PosEvent[] = [];
  for (const lineId of lineIds) {
    const after = withLineComp(next, lineId, comped);
    if (after === next) continue;
    next = after;
    events.push(
      lineCompedEvent(
        state.orderId,
        {
          line_id: lineId,
          comped,
          ...(comped ? { reason: reason.trim() } : {}),
          ...(authorizedBy ? { authorized_by: authorizedBy } : {}),
        },
        context,
      ),
    );
  }
  return events.length ? { state: next, events } : null;
}

// ---- To go --------------------------------------------------------------------

// A dish that may be marked as to go: live, not free-form, on an open check,
// not marked yet, and (when already sent) not denied to this person.
export const toGoMarkable = (state: OrderState, line: OrderLine, level: AccessStep): boolean =>
  line.status !== 'voided' &&
  !line.custom &&
  !line.takeaway &&
  (line.status === 'new' || level !== 'deny') &&
  state.checks.some((c) => c.checkId === line.checkId && c.status === 'open');

// Marking a dish the kitchen already has is a discount of its service charge.
export const toGoNeedsApproval = (state: OrderState, lineIds: readonly string[], level: AccessStep): boolean =>
  level !== 'allow' && state.lines.some((l) => lineIds.includes(l.lineId) && l.status === 'sent');

// The to-go mark set or removed: one order.line_takeaway_set per line that
// changes. The payload has no approver of its own; an approved mark carries
// `authorized_by` as every approved event does.
export function toGoStep(
  state: OrderState,
  lineIds: readonly string[],
  takeaway: boolean,
  authorizedBy: string | undefined,
  context: EventContext,
): OrderStep | null {
  let next = state;
  const events: PosEvent[] = [];
  for (const lineId of lineIds) {
    const after = withLineTakeaway(next, lineId, takeaway);
    if (after === next) continue;
    next = after;
    const event = lineTakeawaySetEvent(state.orderId, { line_id: lineId, takeaway }, context);
    events.push(
      authorizedBy
        ? { ...event, payload: { ...(event.payload as Record<string, unknown>), authorized_by: authorizedBy } }
        : event,
    );
  }
  return events.length ? { state: next, events } : null;
}

// ---- Courses of lines, moves and splits ----------------------------------------------

// Every line of a new row into another course.
export function lineCourseStep(
  state: OrderState,
  lineIds: readonly string[],
  courseNo: number,
  context: EventContext,
): OrderStep | null {
  let next = state;
  const events: PosEvent[] = [];
  for (const lineId of lineIds) {
    const after = withLineCourse(courseOrder(next), lineId, courseNo);
    if (!after || after === next) continue;
    next = after;
    events.push(lineCourseChangedEvent(state.orderId, { line_id: lineId, course_no: courseNo }, context));
  }
  return events.length ? { state: next, events } : null;
}

// Dishes that may move: live, not free-form, on an open check.
export const movable = (state: OrderState, line: OrderLine): boolean =>
  line.status !== 'voided' &&
  !line.custom &&
  state.checks.some((c) => c.checkId === line.checkId && c.status === 'open');

// The lines onto another open order, all or none. A source left with no live
// line and no payment leaves the terminal (the hub cancels it).
export function moveStep(
  from: OrderState,
  to: OrderState,
  lineIds: string[],
  authorizedBy: string | undefined,
  context: EventContext,
): OrdersStep | null {
  const moved = moveLines(from, to, lineIds);
  if (!moved) return null;
  const event = linesMovedEvent(
    from.orderId,
    { line_ids: lineIds, to_order_id: to.orderId, ...(authorizedBy ? { authorized_by: authorizedBy } : {}) },
    context,
  );
  return moved.sourceCancelled
    ? { states: [moved.to], removed: [from.orderId], events: [event] }
    : { states: [moved.from, moved.to], removed: [], events: [event] };
}

// The lines onto a new check of the same order (the split by lines).
export function splitStep(
  state: OrderState,
  newCheckId: string,
  lineIds: string[],
  context: EventContext,
): OrderStep | null {
  const split = splitByLines(state, newCheckId, lineIds);
  if (split.moved.length === 0) return null;
  return {
    state: split.state,
    events: [checkCreatedEvent({ check_id: newCheckId, line_ids: split.moved }, context)],
  };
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

// ---- Cancelling the order --------------------------------------------------------

// The whole order may be cancelled only while no check has taken a payment.
export const cancelOffered = (state: OrderState): boolean => state.checks.every((c) => c.status === 'open');

// Dishes the kitchen already knows of (a free-form line never goes there):
// cancelling them needs a reason and the cancel permission.
export const kitchenLines = (state: OrderState): OrderLine[] =>
  state.lines.filter((l) => l.status === 'sent' && !l.custom);

// The order leaves the terminal with one order.cancelled; the reason and the
// approval only when sent dishes are cancelled with it.
export function cancelStep(
  state: OrderState,
  input: { reason?: string; authorizedBy?: string },
  context: EventContext,
): OrdersStep | null {
  if (!cancelOffered(state)) return null;
  const payload = {
    ...(input.reason ? { reason: input.reason } : {}),
    ...(input.authorizedBy ? { authorized_by: input.authorizedBy } : {}),
  };
  return { states: [], removed: [state.orderId], events: [orderCancelledEvent(state.orderId, payload, context)] };
}
