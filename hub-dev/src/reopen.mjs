// Reopening a paid check: judged by the hub (still the same business day, its
// table free, no refund yet), then the check is open again with its payments
// voided, and the device hears what was cancelled (CHECK_REOPEN_DONE) so the
// cashier can reverse card payments on the bank terminal.
import { businessDayOf, checkStatus } from './closedOrders.mjs';

// Tenders paid through a bank terminal or a payment app: reopening does not
// give that money back by itself.
const CARD_TENDERS = new Set(['card', 'click', 'payme', 'uzum']);

// Refusal codes an admin may force on the next reopen (for tests and demos).
export const REOPEN_CODES = [
  'REOPEN_FISCALIZED',
  'REOPEN_SHIFT_CLOSED',
  'DAY_CLOSED',
  'REOPEN_TABLE_OCCUPIED',
  'PAYROLL_LOCKED',
  'COMMISSION_ALREADY_RELEASED',
  'REOPEN_HOUSE_SETTLED',
  'INVALID_TRANSITION',
];

const MESSAGES = {
  REOPEN_FISCALIZED: 'hisob fiskallashtirilgan',
  REOPEN_SHIFT_CLOSED: 'hisob yopilgan smenaga tegishli',
  DAY_CLOSED: 'kun yopilgan',
  REOPEN_TABLE_OCCUPIED: 'stol band',
  PAYROLL_LOCKED: 'ish haqi hisoblangan',
  COMMISSION_ALREADY_RELEASED: 'komissiya berilgan',
  REOPEN_HOUSE_SETTLED: 'qarz toʻlangan',
  INVALID_TRANSITION: 'faqat toʻlangan hisob qayta ochiladi',
};

const refusal = (code, details) => ({ code, message: MESSAGES[code], ...(details ? { details } : {}) });

/**
 * Judges a `check.reopened` before it is stored: null, or the refusal.
 * `forced` is a refusal code an admin switched on for this reopen.
 */
export function judgeReopen(book, e, now, forced) {
  if (forced) return refusal(forced);
  const status = checkStatus(book, e.aggregate_id);
  if (status !== 'paid') return refusal('INVALID_TRANSITION', { status });
  const money = book.money.get(e.aggregate_id);
  if (businessDayOf(money.closedAt) !== businessDayOf(now)) return refusal('REOPEN_SHIFT_CLOSED');
  const gone = book.closed[money.orderId];
  if (gone) {
    const held = new Set(Object.values(book.orders).flatMap((o) => o.tableIds));
    const taken = gone.state.tableIds.filter((id) => held.has(id));
    if (taken.length) return refusal('REOPEN_TABLE_OCCUPIED', { table_ids: taken });
  }
  return null;
}

/**
 * Reopens an accepted `check.reopened`: the check is open again without
 * payments and its order back among the open ones. Answers the device's notice.
 */
export function applyReopen(book, e) {
  const checkId = e.aggregate_id;
  const money = book.money.get(checkId);
  if (!money || money.closedAt === null) return [];
  const gone = book.closed[money.orderId];
  const state = gone ? gone.state : book.orders[money.orderId];
  if (!state) return [];
  const reopened = {
    ...state,
    checks: state.checks.map((c) => {
      if (c.checkId !== checkId) return c;
      const { payments: _voided, ...rest } = c;
      return { ...rest, status: 'open' };
    }),
  };
  book.orders = { ...book.orders, [money.orderId]: reopened };
  delete book.closed[money.orderId];
  const voided = money.payments.filter((p) => p.status === 'captured');
  for (const p of voided) {
    p.status = 'voided';
    p.refundable = 0;
  }
  money.closedAt = null;
  const details = {
    check_id: checkId,
    order_id: money.orderId,
    previous_total: money.totals?.grand_total ?? null,
    previous_payments: voided.map((p) => ({ tender_type: p.tender, amount: p.amount })),
    terminal_note: voided.some((p) => CARD_TENDERS.has(p.tender)),
    fiscal_note: false, // the fiscal queue knows better (withFiscalNote)
  };
  return [{ code: 'CHECK_REOPEN_DONE', details }];
}
