// An order as the hub tells it: the detail of one order (lines, payments,
// discounts, refunds), which the refund rules of the core read, and the
// summary of the checks closed in a business day.
import { businessDayOf, checkStatus } from './closedOrders.mjs';

const iso = (ms) => (Number.isFinite(ms) ? new Date(ms).toISOString() : null);

function discountRow(checkId, lineId, d) {
  return { check_id: checkId, line_id: lineId, type: d.type, value: d.type === 'percent' ? d.valueBp : d.value };
}

/** The order's own status: open while any check takes money, else how it left. */
const orderStatus = (book, orderId) => (book.orders[orderId] ? 'open' : (book.closed[orderId]?.status ?? null));

// The order's payments: those kept at closing (voided ones too), the parts
// of a check still taking money, and one record per payment a refund went back to.
function paymentRows(book, state) {
  const rows = [];
  for (const c of state.checks) {
    const money = book.money.get(c.checkId);
    const kept = new Set(money?.payments.map((p) => p.id));
    for (const p of money?.payments ?? []) {
      rows.push({
        id: p.id,
        check_id: c.checkId,
        tender_type: p.tender,
        amount: p.amount,
        status: p.status,
        refund_of: null,
        refundable: p.refundable,
      });
    }
    for (const p of c.payments ?? []) {
      if (kept.has(p.id)) continue;
      rows.push({
        id: p.id,
        check_id: c.checkId,
        tender_type: p.tender,
        amount: p.amount,
        status: 'captured',
        refund_of: null,
        refundable: 0,
      });
    }
    for (const r of money?.refunds ?? []) {
      r.allocations.forEach((a, i) =>
        rows.push({
          id: r.allocations.length > 1 ? `${r.id}:${i + 1}` : r.id,
          check_id: c.checkId,
          tender_type: a.tender_type,
          amount: a.amount,
          status: 'refund',
          refund_of: a.payment_id,
          refundable: null,
        }),
      );
    }
  }
  return rows;
}

/**
 * The order detail, or null for an order the hub never had.
 * @param {import('./orders.mjs').OrderBook} book
 * @param {string} orderId
 * @param {Map<string, string>} [tableNumbers] table number by table id
 */
export function detailOf(book, orderId, tableNumbers = new Map()) {
  const state = book.stateOf(orderId);
  if (!state) return null;
  const gone = book.closed[orderId];
  const closedAt = gone ? gone.closedAt : null;
  const discounts = [];
  for (const c of state.checks) {
    const d = state.discounts?.[c.checkId];
    if (d) discounts.push(discountRow(c.checkId, null, d));
  }
  for (const l of state.lines) if (l.discount) discounts.push(discountRow(l.checkId ?? null, l.lineId, l.discount));
  return {
    order: {
      id: orderId,
      status: orderStatus(book, orderId),
      opened_at: iso(state.openedAt),
      closed_at: iso(closedAt),
      order_number: state.orderNumber ?? null,
    },
    tables: state.tableIds.map((id, index) => ({
      table_id: id,
      number: tableNumbers.get(id) ?? null,
      is_primary: index === 0,
    })),
    lines: state.lines.map((l) => ({
      id: l.lineId,
      check_id: l.checkId ?? null,
      menu_item_id: l.custom ? null : (l.menuItemId ?? null),
      name: l.name,
      qty: l.qty,
      unit_price: l.unitPrice,
      modifiers: l.modifiers?.length ? l.modifiers.map((m) => ({ price: m.price, name: m.name })) : null,
      tax_rate_bp: l.taxRateBp ?? null,
      void_status: l.status === 'voided' ? (l.voidStage ?? 'pre_send') : null,
      refund_id: book.lineRefund.get(l.lineId) ?? null,
    })),
    payments: paymentRows(book, state),
    discounts,
    refunds: state.checks.flatMap((c) =>
      (book.money.get(c.checkId)?.refunds ?? []).map((r) => ({
        id: r.id,
        check_id: r.check_id,
        payment_id: r.payment_id,
        amount: r.amount,
        net_sales: r.net_sales,
        tax_amount: r.tax_amount,
        service_charge: r.service_charge,
        line_ids: r.line_ids,
        ...(r.calc_mismatch ? { calc_mismatch: r.calc_mismatch } : {}),
      })),
    ),
  };
}

/**
 * The orders with a check closed in the business day `day`, each with all
 * its checks, latest closing first.
 * @param {{tableNumbers: Map<string, string>, staffName: (id: string) => string | null}} names
 */
export function closedOrdersOf(book, day, names) {
  const byOrder = new Map();
  for (const money of book.money.values()) {
    if (money.closedAt === null || businessDayOf(money.closedAt) !== day) continue;
    byOrder.set(money.orderId, Math.max(byOrder.get(money.orderId) ?? 0, money.closedAt));
  }
  return [...byOrder.entries()].sort((a, b) => b[1] - a[1]).map(([orderId]) => orderSummary(book, orderId, names));
}

function orderSummary(book, orderId, names) {
  const state = book.stateOf(orderId);
  const gone = book.closed[orderId];
  return {
    id: orderId,
    order_number: state.orderNumber ?? null,
    status: orderStatus(book, orderId),
    opened_at: iso(state.openedAt),
    closed_at: iso(gone?.closedAt),
    guest_count: state.guestCount ?? null,
    server_name: state.servers[0] ? names.staffName(state.servers[0]) : null,
    tables: state.tableIds.map((id) => names.tableNumbers.get(id) ?? null).filter((n) => n !== null),
    checks: state.checks.map((c, index) => checkSummary(book, c, index + 1)),
  };
}

function checkSummary(book, check, seq) {
  const money = book.money.get(check.checkId);
  const captured = money?.payments.filter((p) => p.status === 'captured') ?? [];
  return {
    id: check.checkId,
    seq,
    status: checkStatus(book, check.checkId),
    grand_total: money?.totals?.grand_total ?? null,
    paid_total: captured.reduce((sum, p) => sum + p.amount, 0),
    refunded_total: (money?.refunds ?? []).reduce((sum, r) => sum + r.amount, 0),
    closed_at: iso(money?.closedAt ?? null),
    tenders: [...new Set(captured.map((p) => p.tender))],
  };
}
