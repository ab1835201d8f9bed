// Refunds of closed checks. The figures are the core's refund rules over the
// hub's own order detail — one computation for the preview, the judge and the
// record. A refund whose figures differ from the hub's is recorded as the
// cashier paid it out and marked `calc_mismatch`, never refused; the money
// goes back to the chosen payment and, when that cannot cover it, to the
// check's other payments in turn (the device hears REFUND_ALLOCATED).
import { REFUNDABLE, checkStatus } from './closedOrders.mjs';
import { detailOf } from './orderDetail.mjs';

const AMOUNT_FIELDS = [
  ['amount', 'refund_grand_total'],
  ['net_sales', 'refund_net_sales'],
  ['tax_amount', 'refund_tax'],
  ['service_charge', 'refund_service_charge'],
];

const refusal = (code, message, details) => ({ code, message, ...(details ? { details } : {}) });

/**
 * The core's figures for refunding `lineIds` of a closed check now, or a
 * refusal when the check or a line cannot be refunded.
 * @returns {{refusal: {code: string, message: string, details?: object}} |
 *   {amounts: any, last: boolean, payments: import('./closedOrders.mjs').SalePayment[]}}
 */
export function refundPlan(book, checkId, lineIds) {
  const status = checkStatus(book, checkId);
  if (!REFUNDABLE.has(status ?? ''))
    return { refusal: refusal('INVALID_TRANSITION', 'hisob qaytarish uchun yopilmagan', { status }) };
  const detail = detailOf(book, book.checkOrder.get(checkId));
  const billable = book.core.call('billable', [detail, checkId]);
  const open = new Set(billable.filter((l) => l.refund_id === null).map((l) => l.id));
  const wrong = lineIds.filter((id, i) => !open.has(id) || lineIds.indexOf(id) !== i);
  if (lineIds.length === 0 || wrong.length)
    return { refusal: refusal('LINE_NOT_REFUNDABLE', 'qator qaytarib boʻlmaydi', { line_ids: wrong }) };
  return {
    amounts: book.core.call('refundAmounts', [detail, checkId, lineIds]),
    last: billable.every((l) => l.refund_id !== null || lineIds.includes(l.id)),
    payments: book.money.get(checkId).payments.filter((p) => p.status === 'captured' && p.refundable > 0),
  };
}

// Where `amount` goes back: the chosen payment first, then the others in turn.
function allocate(payments, chosenId, amount) {
  const ordered = [...payments.filter((p) => p.id === chosenId), ...payments.filter((p) => p.id !== chosenId)];
  const out = [];
  let left = amount;
  for (const p of ordered) {
    if (left <= 0) break;
    const take = Math.min(p.refundable, left);
    out.push({ payment: p, amount: take });
    left -= take;
  }
  return left > 0 ? null : out;
}

/** Judges a `refund.issued` before it is stored: null, or the refusal. */
export function judgeRefund(book, e) {
  const p = e.payload;
  const plan = refundPlan(book, e.aggregate_id, p.line_ids);
  if ('refusal' in plan) return plan.refusal;
  if (p.payment_id !== undefined && !plan.payments.some((x) => x.id === p.payment_id)) {
    const known = book.money.get(e.aggregate_id).payments.some((x) => x.id === p.payment_id);
    if (!known) return refusal('NOT_FOUND', 'bu hisobda bunday toʻlov yoʻq', { payment_id: p.payment_id });
  }
  if (!allocate(plan.payments, p.payment_id, p.amounts.refund_grand_total)) {
    const refundable = plan.payments.reduce((sum, x) => sum + x.refundable, 0);
    return refusal('REFUND_EXCEEDS_PAID', 'qaytariladigan summa toʻlangandan koʻp', { refundable });
  }
  return null;
}

/** Records an accepted `refund.issued`; answers the notices for the device. */
export function applyRefund(book, e) {
  const p = e.payload;
  const plan = refundPlan(book, e.aggregate_id, p.line_ids);
  if ('refusal' in plan) return [];
  const parts = allocate(plan.payments, p.payment_id, p.amounts.refund_grand_total);
  if (!parts) return [];
  for (const part of parts) part.payment.refundable -= part.amount;
  const allocations = parts.map((x) => ({ payment_id: x.payment.id, tender_type: x.payment.tender, amount: x.amount }));
  /** @type {import('./closedOrders.mjs').RefundRecord} */
  const record = {
    id: e.id,
    check_id: e.aggregate_id,
    payment_id: allocations[0]?.payment_id ?? null,
    line_ids: [...p.line_ids],
    allocations,
    amount: p.amounts.refund_grand_total,
    net_sales: p.amounts.refund_net_sales,
    tax_amount: p.amounts.refund_tax,
    service_charge: p.amounts.refund_service_charge ?? 0,
  };
  const differs = AMOUNT_FIELDS.some(([field, sent]) => record[field] !== plan.amounts[sent]);
  if (differs) record.calc_mismatch = { expected: plan.amounts };
  book.money.get(e.aggregate_id).refunds.push(record);
  for (const id of p.line_ids) book.lineRefund.set(id, e.id);
  if (allocations.length < 2) return [];
  return [{ code: 'REFUND_ALLOCATED', details: { refund_id: e.id, check_id: e.aggregate_id, allocations } }];
}
