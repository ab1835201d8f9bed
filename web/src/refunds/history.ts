// The checks closed today at the hub, one card per check, read without
// trusting the answer's shape: rows that are not orders or checks are left out.
import { tiyinOf } from '../orders/staffMeals';

// Statuses a check may have to be listed, refunded or reopened.
export const HISTORY_STATUSES = ['paid', 'fiscalized', 'partially_refunded', 'refunded', 'closed'] as const;
export const REFUNDABLE_STATUSES: readonly string[] = ['paid', 'fiscalized', 'partially_refunded'];
export const REOPENABLE_STATUSES: readonly string[] = ['paid'];

export interface HistoryCheck {
  orderId: string;
  orderNumber: string | null;
  // Table numbers, the primary first.
  tables: string[];
  serverName: string;
  checkId: string;
  seq: number;
  // Whether the order has more than one check (the card then names this one).
  multi: boolean;
  status: string;
  grandTotal: number;
  refundedTotal: number;
  // The check's closing time, else the order's closing or opening time (ISO).
  at: string | null;
  tenders: string[];
}

type Row = Record<string, unknown>;
const rows = (v: unknown): Row[] =>
  Array.isArray(v) ? v.filter((r): r is Row => typeof r === 'object' && r !== null && !Array.isArray(r)) : [];
const text = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);
const numberText = (v: unknown): string | null => (typeof v === 'number' && Number.isFinite(v) ? String(v) : text(v));

export function historyOf(answer: unknown): HistoryCheck[] {
  const orders = rows((answer as { orders?: unknown } | null)?.orders);
  return orders.flatMap((order) => {
    const orderId = text(order.id);
    if (!orderId) return [];
    const checks = rows(order.checks);
    const tables = (Array.isArray(order.tables) ? order.tables : []).map(numberText).filter((t) => t !== null);
    return checks.flatMap((check): HistoryCheck[] => {
      const checkId = text(check.id);
      const status = text(check.status);
      if (!checkId || !status || !(HISTORY_STATUSES as readonly string[]).includes(status)) return [];
      return [
        {
          orderId,
          orderNumber: numberText(order.order_number),
          tables,
          serverName: text(order.server_name) ?? '',
          checkId,
          seq: Number.isSafeInteger(check.seq) ? (check.seq as number) : 1,
          multi: checks.length > 1,
          status,
          grandTotal: tiyinOf(check.grand_total) ?? 0,
          refundedTotal: tiyinOf(check.refunded_total) ?? 0,
          at: text(check.closed_at) ?? text(order.closed_at) ?? text(order.opened_at),
          tenders: (Array.isArray(check.tenders) ? check.tenders : []).filter(
            (t): t is string => typeof t === 'string',
          ),
        },
      ];
    });
  });
}

// Every word of the query must occur in the order number, the table numbers,
// the waiter's name or the grand total in whole so'm.
export function matchesSearch(check: HistoryCheck, query: string): boolean {
  const haystack = [
    check.orderNumber ?? '',
    ...check.tables,
    check.serverName,
    String(Math.trunc(check.grandTotal / 100)),
  ]
    .join(' ')
    .toLowerCase();
  return query
    .trim()
    .toLowerCase()
    .split(/\s+/)
    .filter(Boolean)
    .every((word) => haystack.includes(word));
}

// HH:MM on this device's clock, or an empty text.
export function closingTime(check: HistoryCheck): string {
  const at = check.at === null ? NaN : Date.parse(check.at);
  if (!Number.isFinite(at)) return '';
  const d = new Date(at);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

export const refundable = (check: { status: string }) => REFUNDABLE_STATUSES.includes(check.status);
export const reopenable = (check: { status: string }) => REOPENABLE_STATUSES.includes(check.status);
