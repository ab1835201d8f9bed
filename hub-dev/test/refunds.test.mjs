import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { STAFF, event, linkedHub } from '../testkit/hub.mjs';
import { approval, closingBatch, orderWith, pushed, staffCall, totalsFor } from '../testkit/checks.mjs';

// Refunds of chosen lines of a closed check: the preview is the core's refund
// rules over the hub's own detail, and the refund the cashier sends after the
// manager's PIN is judged, split and recorded by the same figures.
describe('refunds at the hub', () => {
  let t;
  let device;
  let waiter;
  let cashier;
  before(async () => {
    ({ t, device, session: waiter } = await linkedHub());
    cashier = await t.signIn(device, STAFF.cashier.pin);
  });
  after(() => t.close());

  /** A check paid by `parts` (default: one cash payment); answers the order and its payments' events. */
  async function paidCheck(parts = [{ tender: 'cash' }], prices) {
    const order = orderWith(t, { prices });
    const batch = closingBatch(t, order.state(), order.checkId, parts);
    const answer = await pushed(t, device, waiter, [...order.events, ...batch]);
    assert.deepEqual(answer.rejected, []);
    return { ...order, payments: batch.filter((e) => e.type === 'payment.captured') };
  }

  const preview = (checkId, lineIds) =>
    staffCall(t, cashier, 'POST', `/checks/${checkId}/refund-preview`, { line_ids: lineIds });

  /** The cashier's refund with the manager's token for exactly its amount and lines. */
  async function refundEvent(checkId, lineIds, amounts, paymentId, { token = true } = {}) {
    const scope = { aggregate_id: checkId, kind: 'amount', value: amounts.refund_grand_total, line_ids: lineIds };
    const authorization = token ? await approval(t, cashier, 'payment.refund', scope) : undefined;
    return event(
      'refund.issued',
      'check',
      checkId,
      {
        check_id: checkId,
        line_ids: lineIds,
        amounts,
        reason: 'reasonQualityIssue',
        ...(paymentId ? { payment_id: paymentId } : {}),
        ...(authorization ? { authorization_token: authorization } : {}),
      },
      { employee_id: STAFF.cashier.id },
    );
  }

  const detail = async (orderId) => (await staffCall(t, cashier, 'GET', `/orders/${orderId}`)).body;
  const listed = async (checkId) => {
    const list = await staffCall(t, cashier, 'GET', '/orders?status=closed');
    return list.body.orders.flatMap((o) => o.checks).find((c) => c.id === checkId);
  };

  it('refunds one line by the preview’s figures, then the rest by the check’s remainder', async () => {
    const check = await paidCheck();
    const [first, ...rest] = check.lineIds;
    const one = await preview(check.checkId, [first]);
    assert.equal(one.status, 200, one.text);
    assert.deepEqual(
      { last: one.body.last, status_after: one.body.status_after, payment_id_required: one.body.payment_id_required },
      { last: false, status_after: 'partially_refunded', payment_id_required: false },
    );
    const d0 = await detail(check.orderId);
    assert.deepEqual(one.body.amounts, t.hub.core.call('refundAmounts', [d0, check.checkId, [first]]));
    const paymentId = check.payments[0].aggregate_id;
    let answer = await pushed(t, device, cashier, [
      await refundEvent(check.checkId, [first], one.body.amounts, paymentId),
    ]);
    assert.deepEqual([answer.rejected, answer.notices], [[], []]);
    assert.deepEqual(await listed(check.checkId), {
      ...(await listed(check.checkId)),
      status: 'partially_refunded',
      refunded_total: one.body.amounts.refund_grand_total,
    });

    const remainder = await preview(check.checkId, rest);
    const whole = totalsFor(t, check.state(), check.checkId, 'card');
    assert.deepEqual(
      { ...remainder.body.amounts, last: remainder.body.last, status_after: remainder.body.status_after },
      {
        refund_net_sales: whole.net_sales - one.body.amounts.refund_net_sales,
        refund_service_charge: whole.service_charge - one.body.amounts.refund_service_charge,
        refund_tax: whole.tax_amount - one.body.amounts.refund_tax,
        refund_grand_total: whole.grand_total - one.body.amounts.refund_grand_total,
        last: true,
        status_after: 'refunded',
      },
    );
    answer = await pushed(t, device, cashier, [
      await refundEvent(check.checkId, rest, remainder.body.amounts, paymentId),
    ]);
    assert.deepEqual(answer.rejected, []);
    const after = await detail(check.orderId);
    assert.deepEqual(
      after.lines.map((l) => l.refund_id !== null),
      [true, true, true],
    );
    assert.equal(after.payments.find((p) => p.id === paymentId).refundable, 0);
    assert.equal((await listed(check.checkId)).status, 'refunded');
  });

  it('records a refund sent again after a lost answer once, and answers it the same', async () => {
    const check = await paidCheck();
    const figures = (await preview(check.checkId, [check.lineIds[1]])).body.amounts;
    const refund = await refundEvent(check.checkId, [check.lineIds[1]], figures, check.payments[0].aggregate_id);
    const first = await pushed(t, device, cashier, [refund]);
    const again = await pushed(t, device, cashier, [refund]);
    assert.deepEqual(again.accepted, first.accepted);
    const d = await detail(check.orderId);
    assert.equal(d.refunds.length, 1);
    assert.equal(
      d.payments[0].refundable,
      d.payments[0].amount - check.payments[0].payload.rounding_amount - figures.refund_grand_total,
    );
  });

  it('takes a refund whose figures differ from the hub’s as paid out, marked calc_mismatch', async () => {
    const check = await paidCheck();
    const figures = (await preview(check.checkId, [check.lineIds[0]])).body.amounts;
    const sent = { ...figures, refund_grand_total: figures.refund_grand_total + 100 };
    const answer = await pushed(t, device, cashier, [await refundEvent(check.checkId, [check.lineIds[0]], sent)]);
    assert.deepEqual(answer.rejected, []);
    const [record] = (await detail(check.orderId)).refunds;
    assert.deepEqual([record.amount, record.calc_mismatch], [sent.refund_grand_total, { expected: figures }]);
  });

  it('pays a refund one payment cannot cover back from the others and tells the device per tender', async () => {
    const card = 5_000_000;
    const grand = 9_570_000; // the three dishes of orderWith
    const check = await paidCheck([
      { tender: 'card', amount: card },
      { tender: 'click', amount: grand - card },
    ]);
    const all = await preview(check.checkId, check.lineIds);
    assert.deepEqual([all.body.payment_id_required, all.body.guards], [true, ['SPLIT_ACROSS_PAYMENTS']]);
    const [cardPayment, clickPayment] = check.payments.map((e) => e.aggregate_id);
    const refund = await refundEvent(check.checkId, check.lineIds, all.body.amounts, clickPayment);
    const first = await pushed(t, device, cashier, [refund]);
    const allocations = [
      { payment_id: clickPayment, tender_type: 'click', amount: grand - card },
      { payment_id: cardPayment, tender_type: 'card', amount: card },
    ];
    assert.deepEqual(first.notices, [
      {
        id: refund.id,
        code: 'REFUND_ALLOCATED',
        details: { refund_id: refund.id, check_id: check.checkId, allocations },
      },
    ]);
    const again = await pushed(t, device, cashier, [refund]);
    assert.deepEqual(again.notices, first.notices);
    const refundRows = (await detail(check.orderId)).payments.filter((p) => p.refund_of !== null);
    assert.deepEqual(
      refundRows.map((p) => [p.refund_of, p.amount, p.refundable]),
      [
        [clickPayment, grand - card, null],
        [cardPayment, card, null],
      ],
    );
  });

  it('refuses refunds the check cannot take, and answers a refused refund sent again the same', async () => {
    const open = orderWith(t);
    await pushed(t, device, waiter, open.events);
    const early = await refundEvent(open.checkId, [open.lineIds[0]], {
      refund_net_sales: 1,
      refund_service_charge: 0,
      refund_tax: 0,
      refund_grand_total: 1,
    });
    const check = await paidCheck();
    const figures = (await preview(check.checkId, [check.lineIds[0]])).body.amounts;
    await pushed(t, device, cashier, [await refundEvent(check.checkId, [check.lineIds[0]], figures)]);
    const second = (await preview(check.checkId, [check.lineIds[1]])).body.amounts;
    /** @type {[string, any, string][]} */
    const cases = [
      ['a check still open', early, 'INVALID_TRANSITION'],
      ['a line refunded before', await refundEvent(check.checkId, [check.lineIds[0]], figures), 'LINE_NOT_REFUNDABLE'],
      [
        'a payment of another check',
        await refundEvent(check.checkId, [check.lineIds[1]], second, randomUUID()),
        'NOT_FOUND',
      ],
      [
        'more than was paid',
        await refundEvent(check.checkId, [check.lineIds[1]], { ...second, refund_grand_total: 99_000_000 }),
        'REFUND_EXCEEDS_PAID',
      ],
      [
        'no manager’s approval for a cashier',
        await refundEvent(check.checkId, [check.lineIds[1]], second, undefined, { token: false }),
        'FORBIDDEN',
      ],
    ];
    for (const [what, e, code] of cases) {
      const answer = await pushed(t, device, cashier, [e]);
      assert.deepEqual(
        answer.rejected.map((r) => r.code),
        [code],
        what,
      );
    }
    // Closing the first order now does not turn the refused refund into an accepted one.
    await pushed(t, device, waiter, closingBatch(t, open.state(), open.checkId, [{ tender: 'card' }]));
    const again = await pushed(t, device, cashier, [early]);
    assert.deepEqual(
      again.rejected.map((r) => r.code),
      ['INVALID_TRANSITION'],
    );
  });

  it('answers the preview’s refusals as errors', async () => {
    const check = await paidCheck();
    const cases = [
      [randomUUID(), [check.lineIds[0]], 404, 'NOT_FOUND'],
      [check.checkId, [randomUUID()], 422, 'LINE_NOT_REFUNDABLE'],
      [check.checkId, [], 422, 'LINE_NOT_REFUNDABLE'],
      [check.checkId, 'all', 400, 'VALIDATION_ERROR'],
    ];
    for (const [checkId, lineIds, status, code] of cases) {
      const res = await staffCall(t, cashier, 'POST', `/checks/${checkId}/refund-preview`, { line_ids: lineIds });
      assert.deepEqual([res.status, res.body.error.code], [status, code], JSON.stringify(lineIds));
    }
  });
});
