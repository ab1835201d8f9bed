// Checks after closing. The shared replay forgets an order once every check
// is paid (or it is cancelled); the hub keeps its last state, and per check
// when it closed, its closing totals, its payments (a reopening voids them but
// they stay listed) and its refunds.
import { DAY_END_UTC_HOUR } from './stopGroups.mjs';

/**
 * @typedef {{id: string, checkId: string, tender: string, amount: number, rounding: number,
 *   status: 'captured' | 'voided', refundable: number}} SalePayment
 * @typedef {{payment_id: string, tender_type: string, amount: number}} Allocation
 * @typedef {{id: string, check_id: string, payment_id: string | null, amount: number, net_sales: number,
 *   tax_amount: number, service_charge: number, line_ids: string[], allocations: Allocation[],
 *   calc_mismatch?: {expected: object}}} RefundRecord
 * @typedef {{checkId: string, orderId: string, closedAt: number | null, totals: any,
 *   payments: SalePayment[], refunds: RefundRecord[]}} CheckMoney
 */

const HOUR_MS = 3_600_000;

/** The business day (YYYY-MM-DD) of an instant: a day ends at the hub's day end, not at midnight. */
export const businessDayOf = (ms) => new Date(ms + (24 - DAY_END_UTC_HOUR) * HOUR_MS).toISOString().slice(0, 10);

const timeOf = (e) => Date.parse(e.occurred_at);

/**
 * A check closed: its totals and payments are kept. What a payment can give
 * back is what it paid of the check (its cash rounding is not the guest's
 * money), so a check's payments together cover its whole grand total.
 */
export function keepClosing(book, e, orderId, before) {
  const check = before?.checks.find((c) => c.checkId === e.aggregate_id);
  if (!check || check.status === 'paid') return;
  const money = book.money.get(check.checkId) ?? {
    checkId: check.checkId,
    orderId,
    closedAt: null,
    totals: null,
    payments: [],
    refunds: [],
  };
  money.closedAt = timeOf(e);
  money.totals = e.payload.totals;
  for (const p of check.payments ?? []) {
    const rounding = p.rounding ?? 0;
    money.payments.push({
      id: p.id,
      checkId: check.checkId,
      tender: p.tender,
      amount: p.amount,
      rounding,
      status: 'captured',
      refundable: p.amount - rounding,
    });
  }
  book.money.set(check.checkId, money);
}

/** An order the shared replay dropped: settled by this closing, or cancelled, merged or moved away. */
export function keepLeftOrder(book, e, orderId, before) {
  const closing = e.type === 'check.closed';
  const state = closing
    ? { ...before, checks: before.checks.map((c) => (c.checkId === e.aggregate_id ? { ...c, status: 'paid' } : c)) }
    : before;
  book.closed[orderId] = { state, status: closing ? 'closed' : 'cancelled', closedAt: timeOf(e) };
}

/** The check's state in its order (open or gone), or undefined. */
export function checkStateOf(book, checkId) {
  const orderId = book.checkOrder.get(checkId);
  return orderId ? book.stateOf(orderId)?.checks.find((c) => c.checkId === checkId) : undefined;
}

/** The check's live (not voided) lines. */
export function billableLines(book, checkId) {
  const orderId = book.checkOrder.get(checkId);
  return (book.stateOf(orderId)?.lines ?? []).filter((l) => l.checkId === checkId && l.status !== 'voided');
}

/**
 * A check's status as the hub lists it: "open" or "locked" while it takes
 * money; once closed "paid", then "partially_refunded" or "refunded". A
 * fiscal number typed at the terminal does not change it: the receipt was
 * registered by the separate fiscal register, not by the hub.
 */
export function checkStatus(book, checkId) {
  const money = book.money.get(checkId);
  if (!money || money.closedAt === null) return checkStateOf(book, checkId)?.status ?? null;
  if (money.refunds.length === 0) return 'paid';
  const all = billableLines(book, checkId).every((l) => book.lineRefund.has(l.lineId));
  return all ? 'refunded' : 'partially_refunded';
}

export const REFUNDABLE = new Set(['paid', 'partially_refunded']);
