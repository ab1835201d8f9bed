// The cash limit: a product code (IKPU) may not be paid in cash beyond a
// legal limit on one check. The dishes carry their codes in the menu rows;
// the limits are the tenant setting `up246_cash_limit` ({enabled, limits:
// [{ikpu_code, limit}]}), and `limit` is the first cash amount refused.
import { requireStaff } from './auth.mjs';
import { invalid, notFound } from './errors.mjs';
import { touch } from './reference.mjs';

const settingOf = (state) => state.sections.tenant?.settings?.up246_cash_limit ?? null;

/**
 * The refusal of taking `amount` more in cash on the check, or null. Cash
 * payments already taken on the check count with it.
 */
export function cashLimitRefusal(state, order, checkId, amount) {
  const setting = settingOf(state);
  if (!setting?.enabled) return null;
  const itemIds = new Set(
    order.lines.filter((l) => l.checkId === checkId && l.status !== 'voided').map((l) => l.menuItemId),
  );
  const codes = new Set(
    state.sections.menu_items.filter((i) => itemIds.has(i.id) && i.ikpu_code).map((i) => i.ikpu_code),
  );
  const check = order.checks.find((c) => c.checkId === checkId);
  const cash = amount + (check?.payments ?? []).filter((p) => p.tender === 'cash').reduce((s, p) => s + p.amount, 0);
  const hit = (setting.limits ?? []).find((l) => codes.has(l.ikpu_code) && cash >= l.limit);
  if (!hit) return null;
  return {
    allowed: false,
    code: 'UP246_CASH_LIMIT',
    message: 'bu mahsulot uchun naqd pul chegarasidan oshib ketdi',
    suggestion: 'split_or_cashless',
    details: { ikpu_code: hit.ikpu_code, amount: cash, limit: hit.limit },
  };
}

/** POST /checks/{id}/validate-payment {tender_type, amount}. */
export function validatePayment(hub, ctx) {
  requireStaff(hub.state, ctx.req, hub.now());
  const body = ctx.body ?? {};
  if (typeof body.tender_type !== 'string' || body.tender_type === '')
    throw invalid('tender_type kerak', { field: 'tender_type' });
  if (!Number.isSafeInteger(body.amount) || body.amount <= 0)
    throw invalid('amount musbat butun son boʻlishi kerak', { field: 'amount' });
  const orderId = hub.book.checkOrder.get(ctx.params.id);
  const order = orderId ? hub.book.stateOf(orderId) : undefined;
  if (!order) throw notFound('hisob topilmadi');
  if (body.tender_type !== 'cash') return { allowed: true };
  return cashLimitRefusal(hub.state, order, ctx.params.id, body.amount) ?? { allowed: true };
}

/** POST /__admin/cash-limit {enabled?, limit?}: switches the check, or sets every code's limit. */
export function setCashLimit(hub, body) {
  const setting = { enabled: false, limits: [], ...settingOf(hub.state) };
  if (body.enabled !== undefined) {
    if (typeof body.enabled !== 'boolean') throw invalid('enabled true yoki false boʻlishi kerak');
    setting.enabled = body.enabled;
  }
  if (body.limit !== undefined) {
    if (!Number.isSafeInteger(body.limit) || body.limit <= 0) throw invalid('limit musbat butun son boʻlishi kerak');
    setting.limits = setting.limits.map((l) => ({ ...l, limit: body.limit }));
  }
  const tenant = hub.state.sections.tenant;
  hub.state.sections.tenant = { ...tenant, settings: { ...tenant.settings, up246_cash_limit: setting } };
  touch(hub.state, 'tenant');
  return setting;
}
