// Orders paid as a terminal pays them (totals from the shared rules), and
// manager approvals, for the tests of what happens to a check's money.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { STAFF, event } from './hub.mjs';

const bearer = (session) => `Bearer ${session.access_token}`;

/**
 * An order with the given dishes on one check, built with the terminal's own
 * rules. `state()` is the order as the terminal holds it.
 * @param {any} t the started hub
 * @param {{prices?: number[], tableIds?: string[], menuItemId?: string}} [options]
 */
export function orderWith(t, { prices = [4_500_000, 3_000_000, 1_200_000], tableIds = [], menuItemId } = {}) {
  const core = t.hub.core;
  const orderId = randomUUID();
  const checkId = randomUUID();
  let state = core.call('emptyOrder', [orderId, checkId, tableIds, 2, t.clock.now, STAFF.waiter.id]);
  const events = [
    event('order.created', 'order', orderId, {
      check_id: checkId,
      table_ids: tableIds,
      guest_count: 2,
      server_id: STAFF.waiter.id,
    }),
  ];
  const lineIds = prices.map((unitPrice) => {
    const lineId = randomUUID();
    const item = { lineId, menuItemId: menuItemId ?? randomUUID(), name: 'Adana', unitPrice, taxRateBp: 1200 };
    const added = core.call('addLine', [state, item]);
    state = added.state;
    events.push(event('order.line_added', 'order', orderId, core.call('lineAddedPayload', [added.line])));
    return lineId;
  });
  return { orderId, checkId, lineIds, events, state: () => state };
}

/** The check's closing totals for a tender, as the payment screen computes them. */
export const totalsFor = (t, state, checkId, tender) =>
  t.hub.core.call('checkTotalsOf', [t.hub.core.call('paymentTotals', [state, tender, checkId])]);

/**
 * The closing batch of a check paid by `parts` ({tender, amount, rounding?,
 * id?, extra?}); the closing totals are the card figures with the parts'
 * rounding, or the single tender's when one part pays it all.
 */
export function closingBatch(t, state, checkId, parts) {
  const single = parts.length === 1 ? totalsFor(t, state, checkId, parts[0].tender) : null;
  const card = totalsFor(t, state, checkId, 'card');
  const payments = parts.map((p) =>
    event('payment.captured', 'payment', p.id ?? randomUUID(), {
      check_id: checkId,
      tender_type: p.tender,
      amount: p.amount ?? single?.payable,
      rounding_amount: p.rounding ?? single?.rounding_amount ?? 0,
      ...p.extra,
    }),
  );
  const rounding = payments.reduce((sum, e) => sum + e.payload.rounding_amount, 0);
  const totals = single ?? { ...card, rounding_amount: rounding, payable: card.grand_total + rounding };
  return [
    event('check.locked', 'check', checkId, {}),
    ...payments,
    event('check.closed', 'check', checkId, { totals }),
  ];
}

/** A one-time approval token from the manager's PIN, asked with `session`. */
export async function approval(t, session, permission, scope, pin = STAFF.manager.pin) {
  const res = await t.request('POST', '/auth/authorize', { body: { permission, pin, scope }, auth: bearer(session) });
  assert.equal(res.status, 200, res.text);
  return res.body.authorization_token;
}

/** A staff call with the session. */
export const staffCall = (t, session, method, path, body) => t.request(method, path, { body, auth: bearer(session) });

/** Pushes and asserts that the hub answered; answers the push answer. */
export async function pushed(t, device, session, events) {
  const res = await t.push(device, session, events);
  assert.equal(res.status, 200, res.text);
  return res.body;
}
