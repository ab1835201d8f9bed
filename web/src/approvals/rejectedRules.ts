// What the terminal does with an event the hub refused: an approval problem
// (no token, a spent or expired one) goes back to the approval list so a
// manager can approve it again; anything else is shown to staff in the
// rejected list, one line each: the place, what failed and why.
import { type OrderFacts, approvalNeedOf } from '../core/approvals';
import type { PosEvent } from '../core/events';
import type { OrderState } from '../core/orders';
import type { RejectedItem } from '../hub/syncRules';
import type { Texts } from '../i18n/texts';
import type { TableRow } from '../store/store';

// Refusals that another approval can cure.
export const REAPPROVE_CODES: readonly string[] = [
  'FORBIDDEN',
  'AUTHZ_EXPIRED',
  'AUTHZ_USED',
  'AUTHZ_INVALID',
  'PIN_REQUIRED',
  'OWNER_REQUIRED',
];

// The permission a rejected event is approved again under: the one the hub
// named, else the core's own rule (the one the hub judges with); null when
// the event cannot be approved again and stays in the rejected list.
export function reapprovalPermission(item: RejectedItem, facts: OrderFacts): string | null {
  if (!REAPPROVE_CODES.includes(item.code)) return null;
  return item.permission ?? approvalNeedOf(item.event, facts)?.permission ?? null;
}

// The event as it is approved again: without the token the hub refused.
export function withoutToken(event: PosEvent): PosEvent {
  const { authorization_token: _spent, ...payload } = event.payload as Record<string, unknown>;
  return { ...event, payload };
}

const text = (payload: unknown, field: string): string | undefined => {
  const value = (payload as Record<string, unknown>)[field];
  return typeof value === 'string' ? value : undefined;
};

// The action waiting for approval, as the banner names it (a glossary key).
export function reapprovalActionKey(event: PosEvent): string {
  switch (event.type) {
    case 'order.line_voided':
      return text(event.payload, 'stage') === 'pre_send' ? 'reapproveRemoveUnsent' : 'reapproveVoidSent';
    case 'order.cancelled':
      return 'orderCancel';
    case 'refund.issued':
      return 'reapproveRefund';
    case 'order.server_shares_set':
      return 'reapproveShares';
    case 'order.line_moved':
    case 'order.lines_moved':
      return 'moveDishes';
    case 'order.line_comped':
      return 'compTitle';
    case 'order.line_takeaway_set':
      return 'markToGo';
    case 'order.line_discounted':
      return 'reapproveLineDiscount';
    case 'order.discounted':
      return 'reapproveCheckDiscount';
    case 'payment.captured':
      return 'reapproveOnAccount';
    default:
      return 'reapproveOther';
  }
}

const FAILED: Record<string, string> = {
  'order.fired': 'rejectedFired',
  'order.line_voided': 'rejectedVoid',
  'order.discounted': 'rejectedDiscount',
  'refund.issued': 'rejectedRefund',
  'payment.captured': 'rejectedPayment',
  'check.closed': 'rejectedPayment',
  'check.locked': 'rejectedPayment',
  'order.server_shares_set': 'rejectedShares',
};

// What failed, in the person's language.
export function failedText(event: PosEvent, texts: Texts): string {
  if (event.type === 'order.line_added')
    return texts.t('rejectedLineAdded', { name: text(event.payload, 'name') ?? '' });
  return texts.t(FAILED[event.type] ?? 'rejectedOther');
}

const REASON: Record<string, string> = {
  PAYROLL_LOCKED: 'rejectPayrollLocked',
  DAY_CLOSED: 'rejectDayClosed',
  ACTOR_SESSION_MISMATCH: 'rejectActorMismatch',
  FORBIDDEN: 'rejectForbidden',
  AUTHZ_SCOPE: 'rejectApprovalScope',
  SHARES_SUM_INVALID: 'rejectSharesSum',
  SHARES_SERVER_SET_MISMATCH: 'rejectSharesServers',
  COMMISSION_ALREADY_RELEASED: 'rejectCommissionReleased',
  REASON_REQUIRED: 'rejectReasonRequired',
};

// Why, in the person's language; a code the terminal does not know keeps the hub's own words.
export function reasonText(item: Pick<RejectedItem, 'code' | 'message'>, texts: Texts): string {
  if (item.code === 'INVALID_TRANSITION' && /closed|yakunlangan/.test(item.message))
    return texts.t('rejectOrderClosed');
  const key = REASON[item.code] ?? (REAPPROVE_CODES.includes(item.code) ? 'rejectApproval' : undefined);
  return key ? texts.t(key) : item.message;
}

// One line of the rejected list; `tables` are the order's table labels when known.
export function rejectedLine(item: RejectedItem, tables: string | null, texts: Texts): string {
  const place = tables ? `${texts.t('table')} ${tables} · ` : '';
  return `${place}${failedText(item.event, texts)} — ${reasonText(item, texts)}`;
}

// The banner label of an event approved again: the place, then the action.
export function reapprovalLabel(event: PosEvent, tables: string | null, texts: Texts): string {
  const action = texts.t(reapprovalActionKey(event));
  return tables ? `${tables} · ${action}` : action;
}

type KnownOrders = { order(orderId: string): OrderState | undefined };

// The order an event belongs to: its aggregate, or the order a payment names.
const orderIdOf = (event: PosEvent): string | undefined =>
  event.aggregate_type === 'order' ? event.aggregate_id : text(event.payload, 'order_id');

// What the hub knows of the event's order where the permission depends on it.
export function orderFacts(orders: KnownOrders, event: PosEvent): OrderFacts {
  const id = orderIdOf(event);
  const order = id === undefined ? undefined : orders.order(id);
  const line = order?.lines.find((l) => l.lineId === text(event.payload, 'line_id'));
  return { lineSent: line?.status === 'sent', anySent: !!order?.lines.some((l) => l.status === 'sent') };
}

// The labels of the tables of the event's order, or null when they are not known.
export function tableLabels(orders: KnownOrders, tables: readonly TableRow[], event: PosEvent): string | null {
  const id = orderIdOf(event);
  const order = id === undefined ? undefined : orders.order(id);
  if (!order || order.tableIds.length === 0) return null;
  return order.tableIds.map((t) => tables.find((row) => row.id === t)?.label ?? '?').join(' + ');
}
