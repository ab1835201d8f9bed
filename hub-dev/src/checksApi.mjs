// Staff calls about checks after the kitchen: the checks closed today, one
// order's detail, the refund preview (read-only: the core's refund rules over
// the hub's detail) and the cash-limit check before a cash payment.
import { requireStaff } from './auth.mjs';
import { businessDayOf } from './closedOrders.mjs';
import { HubError, invalid, notFound } from './errors.mjs';
import { route } from './http.mjs';
import { closedOrdersOf, detailOf } from './orderDetail.mjs';
import { refundPlan } from './refunds.mjs';
import { REOPEN_CODES } from './reopen.mjs';
import { setCashLimit, validatePayment } from './cashLimit.mjs';

const tableNumbers = (state) => new Map(state.sections.tables.map((t) => [t.id, t.number]));

function closedOrders(hub, ctx) {
  requireStaff(hub.state, ctx.req, hub.now());
  if (ctx.query.get('status') !== 'closed') throw invalid('status "closed" boʻlishi kerak', { field: 'status' });
  const day = businessDayOf(hub.now());
  const names = {
    tableNumbers: tableNumbers(hub.state),
    staffName: (id) => hub.state.staff.find((s) => s.id === id)?.full_name ?? null,
  };
  return { business_day: day, orders: closedOrdersOf(hub.book, day, names) };
}

function orderDetail(hub, ctx) {
  requireStaff(hub.state, ctx.req, hub.now());
  const detail = detailOf(hub.book, ctx.params.id, tableNumbers(hub.state));
  if (!detail) throw notFound('buyurtma topilmadi');
  return detail;
}

// POST /checks/{id}/refund-preview {line_ids}: what refunding those lines now
// would pay back and to which payments; nothing is changed.
function refundPreview(hub, ctx) {
  requireStaff(hub.state, ctx.req, hub.now());
  const checkId = ctx.params.id;
  const lineIds = ctx.body?.line_ids;
  if (!Array.isArray(lineIds) || !lineIds.every((id) => typeof id === 'string'))
    throw invalid('line_ids matnlar roʻyxati boʻlishi kerak', { field: 'line_ids' });
  if (!hub.book.money.has(checkId) && !hub.book.checkOrder.has(checkId)) throw notFound('hisob topilmadi');
  const plan = refundPlan(hub.book, checkId, lineIds);
  if ('refusal' in plan) {
    const { code, message, details } = plan.refusal;
    throw new HubError(code === 'INVALID_TRANSITION' ? 409 : 422, code, message, details);
  }
  const total = plan.amounts.refund_grand_total;
  const refundable = plan.payments.reduce((sum, p) => sum + p.refundable, 0);
  // What the hub would do differently from a plain refund to one payment.
  const guards =
    refundable < total
      ? ['REFUND_EXCEEDS_PAID']
      : plan.payments.some((p) => p.refundable >= total)
        ? []
        : ['SPLIT_ACROSS_PAYMENTS'];
  return {
    check_id: checkId,
    line_ids: lineIds,
    last: plan.last,
    status_after: plan.last ? 'refunded' : 'partially_refunded',
    permission: 'payment.refund',
    guards,
    amounts: plan.amounts,
    payments: plan.payments.map((p) => ({ id: p.id, tender_type: p.tender, refundable: p.refundable })),
    payment_id_required: plan.payments.length > 1,
  };
}

export function checkRoutes(hub) {
  return [
    route('GET', '/orders', (ctx) => closedOrders(hub, ctx)),
    route('GET', '/orders/{id}', (ctx) => orderDetail(hub, ctx)),
    route('POST', '/checks/{id}/refund-preview', (ctx) => refundPreview(hub, ctx)),
    route('POST', '/checks/{id}/validate-payment', (ctx) => validatePayment(hub, ctx)),
  ];
}

const objectBody = (body) => {
  if (body === null) return {};
  if (typeof body !== 'object' || Array.isArray(body)) throw invalid('JSON obyekt kerak');
  return body;
};

export function checkAdminRoutes(hub) {
  return [
    route('POST', '/__admin/cash-limit', (ctx) => {
      const setting = setCashLimit(hub, objectBody(ctx.body));
      hub.changed();
      return { up246_cash_limit: setting, version: hub.state.version };
    }),
    // The next reopen is refused with this code (null: judged as usual).
    route('POST', '/__admin/reopen/refuse', (ctx) => {
      const { code } = objectBody(ctx.body);
      if (code !== null && !REOPEN_CODES.includes(code)) throw invalid('code notoʻgʻri', { allowed: REOPEN_CODES });
      hub.reopenRefusal = code;
      return { code };
    }),
    route('GET', '/__admin/refunds', () => ({
      refunds: [...hub.book.money.values()].flatMap((m) => m.refunds),
    })),
  ];
}
