// The order state from the core: the open orders the floor, order and payment
// screens show, their state functions, views and the replay of events. States
// keep the store's camelCase shape; the calculation's shapes and the events
// keep the hub's snake_case shape.
//
// A state function answers the next state, or the very same state object when
// it refused: an unchanged object means "nothing changed, send no event".
// `totals` and `lineTotals` are cached per state object (a state is never
// changed in place) and per calculation settings.
import type { CalcInput, CalcResult, CheckConfig, RefundAmounts } from './checkCalc';
import { currentCalc } from './checkCalc';
import { callCore, callCoreJson } from './core';
import type { CourseState } from './courses';
import type {
  CheckTotals,
  EventContext,
  OrderLine,
  OrderModifier,
  PosEvent,
  ServerRole,
  TenderType,
  VoidStage,
} from './events';
import { eventRandomBytes } from './events';
import { cryptoRandom, randomHex } from './ids';
import type { Tiyin } from './money';

export type { CourseState, OrderLine, OrderModifier };

// ---- The state -----------------------------------------------------------------

export type CheckStatus = 'open' | 'locked' | 'paid';
export type CheckDiscount = { type: 'percent'; valueBp?: number } | { type: 'amount'; value?: Tiyin };

export interface PaymentPart {
  id: string;
  tender: TenderType;
  amount: Tiyin; // booked to the check: cash rounded, without change
  rounding: Tiyin; // inside `amount`
  received: Tiyin; // cash handed by the guest; for other tenders equal to `amount`
  change: Tiyin;
  splitPart?: number;
}

export interface SplitPlanState {
  method: 'equal' | 'amount' | 'guest';
  total: Tiyin; // the check total the plan was made for
  parts: { seq: number; amount: Tiyin }[];
}

export interface CheckState {
  checkId: string;
  status: CheckStatus;
  payments?: PaymentPart[];
  splitPlan?: SplitPlanState;
  prebill?: boolean;
}

export interface BanquetPendingItem {
  ref: string;
  kind: 'free_text' | 'hall_fee' | 'min_spend';
  name: string;
  qty: number;
  unitPrice: Tiyin | null; // null: the cashier must enter it
  taxRateBp: number;
}

export interface OrderState {
  orderId: string;
  checks: CheckState[]; // the first is the primary check
  tableIds: string[]; // the first is the primary table; empty for takeaway
  guestCount: number;
  takeaway?: { label: string };
  openedAt: number;
  servers: string[]; // the first opened the order
  serverRoles?: Record<string, ServerRole>;
  serverShares?: Record<string, number>;
  lines: OrderLine[];
  courses?: Record<string, CourseState>;
  courseGaps?: Record<string, number>;
  discounts?: Record<string, CheckDiscount>;
  note?: string;
  guestId?: string;
  banquetPending?: BanquetPendingItem[];
  orderNumber?: string;
  calc?: CheckConfig;
}

export type OrderMap = Record<string, OrderState>;

// A dish about to be added; the line id is made by the caller.
export interface LineItem {
  lineId: string;
  menuItemId: string;
  name: string;
  unitPrice: Tiyin;
  taxRateBp: number;
  modifiers?: OrderModifier[];
  checkId?: string;
  prepStationId?: string;
  courseNo?: number;
  note?: string;
  takeaway?: boolean;
}

export interface CustomLineItem {
  lineId: string;
  name: string;
  qty: number;
  unitPrice: Tiyin;
  taxRateBp: number;
  checkId?: string;
  note?: string;
  customRef?: string;
}

export interface CheckRow {
  key: string;
  lineIds: string[];
  menuItemId: string;
  name: string;
  qty: number;
  amount: Tiyin;
  status: OrderLine['status'];
  modifiers?: string;
  note?: string;
  takeaway?: boolean;
  comped?: boolean;
  discount?: CheckDiscount;
  courseNo: number;
  lastQty: number;
  source: OrderLine;
}

export interface ServerShare {
  employee_id: string;
  share_bp: number;
}

// ---- State functions -------------------------------------------------------------

// The answer of a state function: the same object when the core refused.
function next(state: OrderState, answer: OrderState | null): OrderState {
  return answer ?? state;
}

export interface AddedLine {
  state: OrderState;
  line: OrderLine | null; // null: refused, the state is the one given
}

function added(state: OrderState, answer: { state: OrderState; line: OrderLine } | null): AddedLine {
  return answer ?? { state, line: null };
}

export const emptyOrder = (
  orderId: string,
  checkId: string,
  tableIds: string[],
  guestCount: number,
  openedAt: number,
  serverId?: string,
  orderNumber?: string,
  calc?: CheckConfig,
  takeaway?: { label: string },
): OrderState =>
  callCore('emptyOrder', [
    orderId,
    checkId,
    tableIds,
    guestCount,
    openedAt,
    serverId ?? null,
    orderNumber ?? null,
    calc ?? null,
    takeaway ?? null,
  ]);

export const addLine = (state: OrderState, item: LineItem, qty = 1): AddedLine =>
  added(state, callCore('addLine', [state, item, qty]));
export const addCustomLine = (state: OrderState, item: CustomLineItem): AddedLine =>
  added(state, callCore('addCustomLine', [state, item]));
export const voidLine = (state: OrderState, lineId: string, stage: VoidStage = 'pre_send'): OrderState =>
  next(state, callCore('voidLine', [state, lineId, stage]));
export const withLineQty = (state: OrderState, lineId: string, qty: number): OrderState =>
  next(state, callCore('withLineQty', [state, lineId, qty]));
export const withLineNote = (state: OrderState, lineId: string, note: string): OrderState =>
  next(state, callCore('withLineNote', [state, lineId, note]));
export const withLineTakeaway = (state: OrderState, lineId: string, flag: boolean): OrderState =>
  next(state, callCore('withLineTakeaway', [state, lineId, flag]));
export const withLineDiscount = (state: OrderState, lineId: string, discount: CheckDiscount | null): OrderState =>
  next(state, callCore('withLineDiscount', [state, lineId, discount]));
export const withLineComp = (state: OrderState, lineId: string, comped: boolean): OrderState =>
  next(state, callCore('withLineComp', [state, lineId, comped]));

export const withCheckDiscount = (state: OrderState, checkId: string, discount: CheckDiscount | null): OrderState =>
  next(state, callCore('withCheckDiscount', [state, checkId, discount]));
export const lockCheck = (state: OrderState, checkId: string): OrderState =>
  next(state, callCore('lockCheck', [state, checkId]));
export const payCheck = (state: OrderState, checkId: string): OrderState =>
  next(state, callCore('payCheck', [state, checkId]));
export const withPayment = (state: OrderState, checkId: string, part: PaymentPart): OrderState =>
  next(state, callCore('withPayment', [state, checkId, part]));
export const withoutPayment = (state: OrderState, checkId: string, paymentId: string): OrderState =>
  next(state, callCore('withoutPayment', [state, checkId, paymentId]));
export const withSplitPlan = (state: OrderState, checkId: string, plan: SplitPlanState): OrderState =>
  next(state, callCore('withSplitPlan', [state, checkId, plan]));
export const splitByLines = (
  state: OrderState,
  newCheckId: string,
  lineIds: string[],
): { state: OrderState; moved: string[] } =>
  callCore<{ state: OrderState; moved: string[] } | null>('splitByLines', [state, newCheckId, lineIds]) ?? {
    state,
    moved: [],
  };
export const isSettled = (state: OrderState): boolean => callCore('isSettled', [state]);
export const primaryCheckId = (state: OrderState): string => callCore('primaryCheckId', [state]);
export const openCheckId = (state: OrderState): string | null => callCore('openCheckId', [state]);
export const discountOf = (state: OrderState, checkId?: string): CheckDiscount | null =>
  callCore('discountOf', [state, checkId ?? null]);

export const withTable = (state: OrderState, tableId: string): OrderState =>
  next(state, callCore('withTable', [state, tableId]));
export const withoutTable = (state: OrderState, tableId: string): OrderState =>
  next(state, callCore('withoutTable', [state, tableId]));
export const withGuestCount = (state: OrderState, n: number): OrderState =>
  next(state, callCore('withGuestCount', [state, n]));
export const withGuest = (state: OrderState, guestId: string | null): OrderState =>
  next(state, callCore('withGuest', [state, guestId]));
export const withOrderNote = (state: OrderState, note: string): OrderState =>
  next(state, callCore('withOrderNote', [state, note]));
export const canAddServer = (state: OrderState, employeeId: string): 'paid' | 'duplicate' | 'full' | null =>
  callCore('canAddServer', [state, employeeId]);
export const withServer = (state: OrderState, employeeId: string, role: ServerRole = 'server'): OrderState =>
  next(state, callCore('withServer', [state, employeeId, role]));
export const sharerIds = (state: OrderState): string[] => callCore('sharerIds', [state]);
export const helperIds = (state: OrderState): string[] => callCore('helperIds', [state]);
export const sharesMode = (state: OrderState): 'equal' | 'manual' => callCore('sharesMode', [state]);
export const withShares = (state: OrderState, shares: ServerShare[] | null): OrderState =>
  next(state, callCore('withShares', [state, shares]));

export const moveLine = (
  from: OrderState,
  to: OrderState,
  lineId: string,
): { from: OrderState; to: OrderState } | null => callCore('moveLine', [from, to, lineId]);
export const moveLines = (
  from: OrderState,
  to: OrderState,
  lineIds: string[],
): { from: OrderState; to: OrderState; sourceCancelled: boolean } | null => callCore('moveLines', [from, to, lineIds]);
export const sourceEmptied = (state: OrderState): boolean => callCore('sourceEmptied', [state]);
export const canMergeOrders = (from: OrderState, into: OrderState): 'same' | 'inactive' | 'payments' | null =>
  callCore('canMergeOrders', [from, into]);
// The merged target, or the target itself when the merge was refused.
export const mergeOrders = (from: OrderState, into: OrderState): OrderState =>
  next(into, callCore('mergeOrders', [from, into]));

// ---- Views -----------------------------------------------------------------------

export const pendingBanquet = (state: OrderState): BanquetPendingItem[] => callCore('pendingBanquet', [state]);
export const stoppedInOrders = (orders: OrderMap, stoppedIds: string[]): { orderId: string; name: string }[] =>
  callCore('stoppedInOrders', [orders, stoppedIds]);
export const billableLines = (state: OrderState, checkId?: string): OrderLine[] =>
  callCore('billableLines', [state, checkId ?? null]);
export const configOf = (state: OrderState): CheckConfig => callCore('configOf', [state]);
export const toCalcInput = (state: OrderState, config?: CheckConfig, checkId?: string): CalcInput =>
  callCore('toCalcInput', [state, config ?? null, checkId ?? null]);
export const paymentTotals = (
  state: OrderState,
  tender: TenderType,
  checkId?: string,
  config?: CheckConfig,
): CalcResult => callCore('paymentTotals', [state, tender, checkId ?? null, config ?? null]);
export const lineBase = (line: OrderLine): Tiyin => callCore('lineBase', [line]);
export const previewPrice = (unitPrice: Tiyin, taxRateBp: number, modifiers: OrderModifier[] = []): Tiyin =>
  callCore('previewPrice', [unitPrice, taxRateBp, modifiers]);
export const groupLines = (state: OrderState, calc: CalcResult): CheckRow[] => callCore('groupLines', [state, calc]);

// Totals cached with the state object and the tenant's settings at the time:
// an unchanged order costs nothing on a redraw, and new tenant settings are
// never answered from the cache. (The state object itself never changes.)
interface Cached {
  settings: string;
  result: CalcResult;
}
const totalsCache = new WeakMap<OrderState, Cached>();
const lineTotalsCache = new WeakMap<OrderState, Cached>();

function cached(cache: WeakMap<OrderState, Cached>, state: OrderState, compute: () => CalcResult): CalcResult {
  const settings = JSON.stringify(currentCalc());
  const hit = cache.get(state);
  if (hit && hit.settings === settings) return hit.result;
  const result = compute();
  cache.set(state, { settings, result });
  return result;
}

export const totals = (state: OrderState, config?: CheckConfig): CalcResult =>
  config ? callCore('totals', [state, config]) : cached(totalsCache, state, () => callCore('totals', [state]));

export const lineTotals = (state: OrderState, checkId?: string): CalcResult =>
  checkId
    ? callCore('lineTotals', [state, checkId])
    : cached(lineTotalsCache, state, () => callCore('lineTotals', [state]));

// ---- Replay ----------------------------------------------------------------------

// The open orders after the events, applied strictly in order over a copy of
// the base. An event applies once: a repeated event id is skipped, and so are
// the ids in `applied` (events the base already holds).
export const replayOrders = (
  events: readonly PosEvent[],
  base: OrderMap = {},
  applied: readonly string[] = [],
): OrderMap => callCore('replayOrders', [events, base, applied]);

// The same replay of events given as the JSON text of their list (the store's
// queue as read), passed to the core as it stands.
export const replayOrdersJson = (eventsJson: string, base: OrderMap = {}): OrderMap =>
  callCoreJson('replayOrders', `[${eventsJson},${JSON.stringify(base)}]`);

// ---- Splits and mixed tender -----------------------------------------------------

export interface SplitState {
  on: boolean;
  people: number;
}

export type SplitRequest = { method: 'equal'; n: number } | { method: 'amount'; amounts: Tiyin[] };

// One payment about to be taken.
export interface PartPlan {
  tender: TenderType;
  amount: Tiyin;
  rounding: Tiyin;
  received: Tiyin;
  change: Tiyin;
  final: boolean;
  splitPart?: number;
}

export const clampPeople = (n: unknown): number => callCore('clampPeople', [n ?? null]);
export const initialSplit = (guestCount: number): SplitState => callCore('initialSplit', [guestCount]);
export const perPerson = (split: SplitState, total: Tiyin): { people: number; amount: Tiyin } | null =>
  callCore('perPerson', [split, total]);
export const splitPlanFor = (state: OrderState, checkId: string, request: SplitRequest): SplitPlanState | null =>
  callCore('splitPlanFor', [state, checkId, request]);
export const planSplit = (state: OrderState, checkId: string, request: SplitRequest): OrderState =>
  next(state, callCore('planSplit', [state, checkId, request]));
export const proposedFirstPart = (total: Tiyin): Tiyin => callCore('proposedFirstPart', [total]);
export const freshSplitPlan = (check: CheckState, grandTotal: Tiyin): SplitPlanState | null =>
  callCore('freshSplitPlan', [check, grandTotal]);
export const splitPartLeft = (plan: SplitPlanState, payments: PaymentPart[], seq: number): Tiyin =>
  callCore('splitPartLeft', [plan, payments, seq]);
export const isMixedTender = (tender: TenderType): boolean => callCore('isMixedTender', [tender]);
export const paidSum = (parts: PaymentPart[]): Tiyin => callCore('paidSum', [parts]);
export const roundingSum = (parts: PaymentPart[]): Tiyin => callCore('roundingSum', [parts]);
export const remainingOf = (grandTotal: Tiyin, check: CheckState): Tiyin =>
  callCore('remainingOf', [grandTotal, check]);
export const planPart = (tender: TenderType, entered: number, remaining: Tiyin, roundingUnit: Tiyin): PartPlan | null =>
  callCore('planPart', [tender, entered, remaining, roundingUnit]);
export const planSplitPart = (
  tender: TenderType,
  entered: number,
  checkLeft: Tiyin,
  partLeft: Tiyin,
  seq: number,
  roundingUnit: Tiyin,
): PartPlan | null => callCore('planSplitPart', [tender, entered, checkLeft, partLeft, seq, roundingUnit]);
export const closingTotals = (state: OrderState, checkId: string): CheckTotals =>
  callCore('closingTotals', [state, checkId]);

// A planned payment taken in one step: the new state and the batch to push in
// one call (check.locked for the first part, payment.captured, check.closed
// when final). Null when the check is paid or the payment id already booked.
export const takePart = (
  state: OrderState,
  checkId: string,
  paymentId: string,
  plan: PartPlan,
  context: EventContext = {},
): { state: OrderState; events: PosEvent[] } | null =>
  callCore('takePart', [state, checkId, paymentId, plan, coreContext(context, 3)]);

// The context as the core reads it: the clock read once, random bytes for up to `events` events.
function coreContext(context: EventContext, events: number) {
  return {
    employeeId: context.employeeId,
    clockOffsetMs: context.clockOffsetMs,
    now: (context.now ?? Date.now)(),
    random: randomHex(eventRandomBytes() * events, context.random ?? cryptoRandom),
  };
}

// ---- Refund plan (from the hub's order detail, in its own shape) -----------------

export type OrderDetail = Record<string, unknown>;

export interface RefundLine {
  id: string;
  name: string;
  qty: number;
  total: Tiyin;
  refunded: boolean;
}

export const billable = (detail: OrderDetail, checkId: string): Record<string, unknown>[] =>
  callCore('billable', [detail, checkId]);
export const checkCalc = (detail: OrderDetail, checkId: string): CalcResult => callCore('checkCalc', [detail, checkId]);
export const refundAmounts = (detail: OrderDetail, checkId: string, lineIds: string[]): RefundAmounts =>
  callCore('refundAmounts', [detail, checkId, lineIds]);
export const refundSource = (
  detail: OrderDetail,
  checkId: string,
  amount: Tiyin,
): { paymentId: string; tender: string; refundable: Tiyin } | null =>
  callCore('refundSource', [detail, checkId, amount]);
export const refundLines = (detail: OrderDetail, checkId: string): RefundLine[] =>
  callCore('refundLines', [detail, checkId]);
