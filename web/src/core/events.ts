// The order event catalogue from the core: one constructor per event type, so
// a payload is never assembled by hand on a screen. Payload records use the
// hub's snake_case names, exactly as they travel; optional fields left
// undefined are left out of the event, never sent as null.
import type { AggregateType, PosEvent } from '../events/envelope';
import { callCore } from './core';
import { coreConstants } from './constants';
import { type RandomBytes, cryptoRandom, randomHex } from './ids';

export type { AggregateType, PosEvent };

type Tiyin = number;

// What every constructor receives; the shell keeps one up to date with the
// signed-in employee and the measured clock offset. `now` defaults to the
// system clock, `random` to crypto.getRandomValues.
export interface EventContext {
  employeeId?: string;
  clockOffsetMs?: number;
  now?: () => number;
  random?: RandomBytes;
}

// Random bytes one event takes: its id and its idempotency key.
export const eventRandomBytes = (): number => coreConstants().ids.EVENT_RANDOM_BYTES;

// The context as the core reads it: the clock read once, random bytes for
// `events` events.
function wireContext(context: EventContext, events = 1) {
  return {
    employeeId: context.employeeId,
    clockOffsetMs: context.clockOffsetMs,
    now: (context.now ?? Date.now)(),
    random: randomHex(eventRandomBytes() * events, context.random ?? cryptoRandom),
  };
}

// ---- Value sets ------------------------------------------------------------------

export type VoidStage = 'pre_send' | 'post_send';
export type TenderType =
  'cash' | 'card' | 'payme' | 'click' | 'uzum' | 'gift' | 'loyalty' | 'house_account' | 'prepayment' | 'external';
export type ServerRole = 'server' | 'helper';
export type AppControlAction = 'restart' | 'exit';
export type LineStatus = 'new' | 'sent' | 'voided';

// The discount value fields, as discount events carry them; 0 removes.
export type DiscountFields = { type: 'percent'; value_bp?: number } | { type: 'amount'; value?: Tiyin };

// Totals of a closed check, copied from the calculation.
export interface CheckTotals {
  subtotal: Tiyin;
  discount_total: Tiyin;
  net_sales: Tiyin;
  service_charge: Tiyin;
  tax_amount: Tiyin;
  grand_total: Tiyin;
  rounding_amount: Tiyin;
  payable: Tiyin;
  tip: Tiyin;
  calc_version: string;
}

export interface RefundAmounts {
  refund_net_sales: Tiyin;
  refund_service_charge: Tiyin;
  refund_tax: Tiyin;
  refund_grand_total: Tiyin;
}

// ---- Payload records ---------------------------------------------------------------

export interface OrderCreatedPayload {
  check_id: string;
  table_ids: string[];
  guest_count: number;
  channel?: 'takeaway';
  channel_id?: string;
  server_id?: string;
  section_id?: string;
  order_number?: string;
  service_charge_bp?: number;
  note?: string;
}

export interface LineModifier {
  modifier_id: string;
  group_id: string;
  name: string;
  price: Tiyin;
}

export interface LineAddedPayload {
  line_id: string;
  menu_item_id: string;
  name: string;
  qty: number;
  unit_price: Tiyin;
  tax_rate_bp: number;
  modifiers?: LineModifier[];
  check_id?: string;
  course_no?: number;
  seat_no?: number;
  prep_station_id?: string;
  note?: string;
  takeaway?: boolean;
}

export interface LineVoidedPayload {
  line_id: string;
  stage: VoidStage;
  reason?: string;
  authorized_by?: string;
}

export interface OrderFiredPayload {
  line_ids: string[];
  course_no?: number;
}

export interface CourseScheduledPayload {
  course_no: number;
  fire_at: string;
  gap_min?: number;
}

export interface CourseFiredPayload {
  course_no: number;
  line_ids?: string[];
  printed_locally?: string[];
}

export interface LineCourseChangedPayload {
  line_id: string;
  course_no: number;
}

export interface ServerAddedPayload {
  employee_id: string;
  role: ServerRole;
}

export interface ServerSharesSetPayload {
  shares: { employee_id: string; share_bp: number }[] | null;
  reason: string;
  authorized_by?: string;
}

export type OrderDiscountedPayload = DiscountFields & {
  check_id?: string;
  name?: string;
  reason?: string;
  authorized_by?: string;
};

export type LineDiscountedPayload = DiscountFields & {
  line_id: string;
  name?: string;
  reason?: string;
  authorized_by?: string;
};

export interface LineNoteChangedPayload {
  line_id: string;
  note?: string;
}

export interface LineTakeawaySetPayload {
  line_id: string;
  takeaway: boolean;
}

export interface LineMovedPayload {
  line_id: string;
  to_order_id: string;
  authorized_by?: string;
}

export interface LinesMovedPayload {
  line_ids: string[];
  to_order_id: string;
  authorized_by?: string;
}

export interface LineQtyChangedPayload {
  line_id: string;
  qty: number;
}

export interface LineCompedPayload {
  line_id: string;
  comped: boolean;
  reason?: string;
  authorized_by?: string;
}

export interface OrderNoteChangedPayload {
  note?: string;
}

export interface GuestSetPayload {
  guest_id?: string;
}

export interface GuestsChangedPayload {
  guest_count: number;
}

export interface OrderMergedPayload {
  from_order_id: string;
  into_order_id: string;
}

export interface CustomLineAddedPayload {
  line_id: string;
  name: string;
  qty: number;
  unit_price: Tiyin;
  tax_rate_bp: number;
  check_id: string;
  ikpu_code?: string;
  note?: string;
  custom_ref?: string;
}

export interface OrderCancelledPayload {
  reason?: string;
  authorized_by?: string;
}

export interface TablePayload {
  table_id: string;
}

export interface CheckCreatedPayload {
  check_id: string;
  line_ids: string[];
}

export type CheckSplitPayload = { method: 'equal'; n: number } | { method: 'amount'; amounts: Tiyin[] };

export interface PaymentCapturedPayload {
  check_id: string;
  tender_type: TenderType;
  amount: Tiyin;
  rounding_amount?: Tiyin;
  tip?: Tiyin;
  change_amount?: Tiyin;
  split_part?: number;
  house_account_id?: string;
}

export interface PaymentVoidedPayload {
  reason?: string;
}

export interface CheckClosedPayload {
  totals: CheckTotals;
}

export interface RefundIssuedPayload {
  check_id: string;
  line_ids: string[];
  amounts: RefundAmounts;
  reason: string;
  payment_id?: string;
  authorized_by?: string;
}

export interface CheckReopenedPayload {
  check_id: string;
  reason: string;
  authorized_by?: string;
}

// An order line as the order state holds it (store shape, camelCase).
export interface OrderModifier {
  modifierId: string;
  groupId: string;
  name: string;
  price: Tiyin;
}

export interface OrderLine {
  lineId: string;
  menuItemId: string;
  name: string;
  unitPrice: Tiyin;
  taxRateBp: number;
  qty: number;
  status: LineStatus;
  voidStage?: VoidStage;
  modifiers?: OrderModifier[];
  checkId: string;
  prepStationId?: string;
  courseNo?: number;
  fireStatus?: 'pending' | 'held' | 'fired' | 'ready' | 'served';
  note?: string;
  discount?: { type: 'percent'; valueBp?: number } | { type: 'amount'; value?: Tiyin };
  takeaway?: boolean;
  comped?: boolean;
  custom?: boolean;
  customRef?: string;
}

// ---- Payload builders --------------------------------------------------------------

// order.line_added from an order line; its check and discount are not copied.
export const lineAddedPayload = (line: OrderLine): LineAddedPayload => callCore('lineAddedPayload', [line]);
export const customLineAddedPayload = (line: OrderLine): CustomLineAddedPayload =>
  callCore('customLineAddedPayload', [line]);
// The closing totals, copied from a calculation result as they are.
export const checkTotalsOf = (calc: CheckTotals): CheckTotals => callCore('checkTotalsOf', [calc]);

// ---- Constructors: the aggregate is the order unless said otherwise ----------------

type OnAggregate<P> = (aggregateId: string, payload: P, context: EventContext) => PosEvent;
type InPayload<P> = (payload: P, context: EventContext) => PosEvent;

export const orderCreatedEvent: OnAggregate<OrderCreatedPayload> = (aggregateId, payload, context) =>
  callCore('orderCreatedEvent', [aggregateId, payload, wireContext(context)]);
export const lineAddedEvent: OnAggregate<LineAddedPayload> = (aggregateId, payload, context) =>
  callCore('lineAddedEvent', [aggregateId, payload, wireContext(context)]);
export const lineVoidedEvent: OnAggregate<LineVoidedPayload> = (aggregateId, payload, context) =>
  callCore('lineVoidedEvent', [aggregateId, payload, wireContext(context)]);
export const orderFiredEvent: OnAggregate<OrderFiredPayload> = (aggregateId, payload, context) =>
  callCore('orderFiredEvent', [aggregateId, payload, wireContext(context)]);
export const courseScheduledEvent: OnAggregate<CourseScheduledPayload> = (aggregateId, payload, context) =>
  callCore('courseScheduledEvent', [aggregateId, payload, wireContext(context)]);
export const courseFiredEvent: OnAggregate<CourseFiredPayload> = (aggregateId, payload, context) =>
  callCore('courseFiredEvent', [aggregateId, payload, wireContext(context)]);
export const lineCourseChangedEvent: OnAggregate<LineCourseChangedPayload> = (aggregateId, payload, context) =>
  callCore('lineCourseChangedEvent', [aggregateId, payload, wireContext(context)]);
export const serverAddedEvent: OnAggregate<ServerAddedPayload> = (aggregateId, payload, context) =>
  callCore('serverAddedEvent', [aggregateId, payload, wireContext(context)]);
export const serverSharesSetEvent: OnAggregate<ServerSharesSetPayload> = (aggregateId, payload, context) =>
  callCore('serverSharesSetEvent', [aggregateId, payload, wireContext(context)]);
export const orderDiscountedEvent: OnAggregate<OrderDiscountedPayload> = (aggregateId, payload, context) =>
  callCore('orderDiscountedEvent', [aggregateId, payload, wireContext(context)]);
export const lineDiscountedEvent: OnAggregate<LineDiscountedPayload> = (aggregateId, payload, context) =>
  callCore('lineDiscountedEvent', [aggregateId, payload, wireContext(context)]);
export const lineNoteChangedEvent: OnAggregate<LineNoteChangedPayload> = (aggregateId, payload, context) =>
  callCore('lineNoteChangedEvent', [aggregateId, payload, wireContext(context)]);
export const lineTakeawaySetEvent: OnAggregate<LineTakeawaySetPayload> = (aggregateId, payload, context) =>
  callCore('lineTakeawaySetEvent', [aggregateId, payload, wireContext(context)]);
// Line moves and merges belong to the source order.
export const lineMovedEvent: OnAggregate<LineMovedPayload> = (aggregateId, payload, context) =>
  callCore('lineMovedEvent', [aggregateId, payload, wireContext(context)]);
export const linesMovedEvent: OnAggregate<LinesMovedPayload> = (aggregateId, payload, context) =>
  callCore('linesMovedEvent', [aggregateId, payload, wireContext(context)]);
export const lineQtyChangedEvent: OnAggregate<LineQtyChangedPayload> = (aggregateId, payload, context) =>
  callCore('lineQtyChangedEvent', [aggregateId, payload, wireContext(context)]);
export const lineCompedEvent: OnAggregate<LineCompedPayload> = (aggregateId, payload, context) =>
  callCore('lineCompedEvent', [aggregateId, payload, wireContext(context)]);
export const orderNoteChangedEvent: OnAggregate<OrderNoteChangedPayload> = (aggregateId, payload, context) =>
  callCore('orderNoteChangedEvent', [aggregateId, payload, wireContext(context)]);
export const guestSetEvent: OnAggregate<GuestSetPayload> = (aggregateId, payload, context) =>
  callCore('guestSetEvent', [aggregateId, payload, wireContext(context)]);
export const guestsChangedEvent: OnAggregate<GuestsChangedPayload> = (aggregateId, payload, context) =>
  callCore('guestsChangedEvent', [aggregateId, payload, wireContext(context)]);
export const orderMergedEvent: InPayload<OrderMergedPayload> = (payload, context) =>
  callCore('orderMergedEvent', [payload, wireContext(context)]);
export const customLineAddedEvent: OnAggregate<CustomLineAddedPayload> = (aggregateId, payload, context) =>
  callCore('customLineAddedEvent', [aggregateId, payload, wireContext(context)]);
export const orderCancelledEvent: OnAggregate<OrderCancelledPayload> = (aggregateId, payload, context) =>
  callCore('orderCancelledEvent', [aggregateId, payload, wireContext(context)]);
// Table events belong to the order.
export const tableJoinedEvent: OnAggregate<TablePayload> = (aggregateId, payload, context) =>
  callCore('tableJoinedEvent', [aggregateId, payload, wireContext(context)]);
export const tableLeftEvent: OnAggregate<TablePayload> = (aggregateId, payload, context) =>
  callCore('tableLeftEvent', [aggregateId, payload, wireContext(context)]);
// Only for an additional check made by splitting lines; the check is the aggregate.
export const checkCreatedEvent: InPayload<CheckCreatedPayload> = (payload, context) =>
  callCore('checkCreatedEvent', [payload, wireContext(context)]);
export const checkSplitEvent: OnAggregate<CheckSplitPayload> = (aggregateId, payload, context) =>
  callCore('checkSplitEvent', [aggregateId, payload, wireContext(context)]);
export const checkLockedEvent = (checkId: string, context: EventContext): PosEvent =>
  callCore('checkLockedEvent', [checkId, wireContext(context)]);
// The aggregate is the payment id, a UUID version 7 made by the terminal.
export const paymentCapturedEvent: OnAggregate<PaymentCapturedPayload> = (aggregateId, payload, context) =>
  callCore('paymentCapturedEvent', [aggregateId, payload, wireContext(context)]);
export const paymentVoidedEvent: OnAggregate<PaymentVoidedPayload> = (aggregateId, payload, context) =>
  callCore('paymentVoidedEvent', [aggregateId, payload, wireContext(context)]);
export const checkClosedEvent: OnAggregate<CheckClosedPayload> = (aggregateId, payload, context) =>
  callCore('checkClosedEvent', [aggregateId, payload, wireContext(context)]);
// The event id is also the refund id.
export const refundIssuedEvent: InPayload<RefundIssuedPayload> = (payload, context) =>
  callCore('refundIssuedEvent', [payload, wireContext(context)]);
export const checkReopenedEvent: InPayload<CheckReopenedPayload> = (payload, context) =>
  callCore('checkReopenedEvent', [payload, wireContext(context)]);

// device.app_control of this device at `instantMs`; no employee, no offset. A
// restart travels as "reload".
export const appControlEvent = (
  deviceId: string,
  action: AppControlAction,
  managerEmployeeId: string,
  instantMs: number,
  random: RandomBytes = cryptoRandom,
): PosEvent =>
  callCore('appControlEvent', [deviceId, action, managerEmployeeId, instantMs, randomHex(eventRandomBytes(), random)]);

// ---- Batches whose order the hub relies on: push each to the queue in one call ------

// check.locked when the check is still open, payment.captured, and check.closed
// when the payment completes the check (closing by one payment, or a part of a
// mixed payment).
export const paymentEvents = (
  paymentId: string,
  payment: PaymentCapturedPayload,
  lockCheck: boolean,
  closingTotals: CheckTotals | null,
  context: EventContext,
): PosEvent[] =>
  callCore('paymentEvents', [
    paymentId,
    payment,
    lockCheck,
    closingTotals,
    wireContext(context, (lockCheck ? 1 : 0) + 1 + (closingTotals ? 1 : 0)),
  ]);

// Moving lines to a free table: the new order, then the move from the source.
export const moveLinesToNewOrderEvents = (
  sourceOrderId: string,
  newOrderId: string,
  newOrder: OrderCreatedPayload,
  lineIds: readonly string[],
  context: EventContext,
): PosEvent[] =>
  callCore('moveLinesToNewOrderEvents', [sourceOrderId, newOrderId, newOrder, lineIds, wireContext(context, 2)]);

// Moving an order to another table: join the new table, then leave each old one.
export const moveOrderEvents = (
  orderId: string,
  newTableId: string,
  oldTableIds: readonly string[],
  context: EventContext,
): PosEvent[] =>
  callCore('moveOrderEvents', [orderId, newTableId, oldTableIds, wireContext(context, 1 + oldTableIds.length)]);
