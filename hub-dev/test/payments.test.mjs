import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { STAFF, event, linkedHub } from '../testkit/hub.mjs';
import { approval, closingBatch, orderWith, pushed, staffCall, totalsFor } from '../testkit/checks.mjs';

const KEBAB_PLATTER = 'c32dab51-f751-5db1-8490-ffbee7c082e9'; // a dish with a product code under the cash limit
const UNIT = 100_000; // the demo's cash rounding unit (1 000 so'm)

// Taking the money: the cash limit asked before a large cash payment, mixed
// tenders and split parts closing a check, a part cancelled with approval,
// credit to a house account with approval, and the fiscal numbers typed after.
describe('payments at the hub', () => {
  let t;
  let device;
  let waiter;
  let cashier;
  before(async () => {
    ({ t, device, session: waiter } = await linkedHub());
    cashier = await t.signIn(device, STAFF.cashier.pin);
  });
  after(() => t.close());

  const payment = (checkId, tender, amount, extra = {}) =>
    event('payment.captured', 'payment', randomUUID(), {
      check_id: checkId,
      tender_type: tender,
      amount,
      rounding_amount: 0,
      ...extra,
    });
  const codes = (answer) => answer.rejected.map((r) => r.code);

  it('stops 5 000 000 so’m or more in cash on a check with a limited product, counting cash taken before', async () => {
    const kebab = orderWith(t, { prices: [14_000_000], menuItemId: KEBAB_PLATTER });
    const plain = orderWith(t);
    const part = payment(kebab.checkId, 'cash', 300_000_000);
    await pushed(t, device, waiter, [...kebab.events, ...plain.events]);
    const validate = (checkId, tender, amount) =>
      staffCall(t, cashier, 'POST', `/checks/${checkId}/validate-payment`, { tender_type: tender, amount });
    const refused = (amount) => ({
      allowed: false,
      code: 'UP246_CASH_LIMIT',
      message: 'bu mahsulot uchun naqd pul chegarasidan oshib ketdi',
      suggestion: 'split_or_cashless',
      details: { ikpu_code: '10202001001000000', amount, limit: 500_000_000 },
    });
    const cases = [
      [kebab.checkId, 'cash', 500_000_000, refused(500_000_000)],
      [kebab.checkId, 'cash', 499_999_900, { allowed: true }],
      [kebab.checkId, 'card', 900_000_000, { allowed: true }],
      [plain.checkId, 'cash', 900_000_000, { allowed: true }],
    ];
    for (const [checkId, tender, amount, expected] of cases) {
      const res = await validate(checkId, tender, amount);
      assert.equal(res.status, 200, res.text);
      assert.deepEqual(res.body, expected, `${tender} ${amount}`);
    }
    await pushed(t, device, cashier, [event('check.locked', 'check', kebab.checkId, {}), part]);
    assert.deepEqual((await validate(kebab.checkId, 'cash', 200_000_000)).body, refused(500_000_000));
    const unknown = await validate(randomUUID(), 'cash', 500_000_000);
    assert.deepEqual([unknown.status, unknown.body.error.code], [404, 'NOT_FOUND']);
    const off = await t.admin('POST', '/cash-limit', { enabled: false });
    assert.equal(off.status, 200, off.text);
    assert.deepEqual((await validate(kebab.checkId, 'cash', 900_000_000)).body, { allowed: true });
    await t.admin('POST', '/cash-limit', { enabled: true });
  });

  it('closes a check paid in two cash parts, the last one rounded, and in cash and card', async () => {
    for (const second of ['cash', 'card']) {
      const order = orderWith(t);
      await pushed(t, device, waiter, order.events);
      const grand = totalsFor(t, order.state(), order.checkId, 'card').grand_total;
      const first = { tender: 'cash', amount: 1_050_000, rounding: 0 };
      const plan = t.hub.core.call('planPart', [second, 9_000_000, grand - first.amount, UNIT]);
      assert.equal(plan.final, true);
      const batch = closingBatch(t, order.state(), order.checkId, [first, plan]);
      const answer = await pushed(t, device, cashier, batch);
      assert.deepEqual(answer.rejected, [], second);
      assert.equal(batch.at(-1).payload.totals.payable, grand + plan.rounding);
    }
  });

  it('takes split parts up to what is left of each, allowing the cash rounding', async () => {
    const order = orderWith(t);
    await pushed(t, device, waiter, order.events);
    const split = event(
      'check.split',
      'check',
      order.checkId,
      { method: 'equal', n: 3 },
      {
        employee_id: STAFF.manager.id,
      },
    );
    const manager = await t.signIn(device, STAFF.manager.pin);
    assert.deepEqual((await pushed(t, device, manager, [split])).rejected, []);
    const part = t.hub.book.orders[order.orderId].checks[0].splitPlan.parts[0].amount;
    const cashPart = t.hub.core.call('planSplitPart', ['cash', 10_000_000, part * 3, part, 1, UNIT]);
    const first = await pushed(t, device, cashier, [
      event('check.locked', 'check', order.checkId, {}),
      payment(order.checkId, 'cash', cashPart.amount, { rounding_amount: cashPart.rounding, split_part: 1 }),
    ]);
    assert.deepEqual(first.rejected, []);
    const over = await pushed(t, device, cashier, [payment(order.checkId, 'card', part + 1, { split_part: 2 })]);
    assert.deepEqual(codes(over), ['SPLIT_PART_EXCEEDED']);
    assert.deepEqual(over.rejected[0].details, { split_part: 2, left: part });
    const rest = [2, 3].map((seq) => payment(order.checkId, 'card', part, { split_part: seq }));
    const state = t.hub.book.orders[order.orderId];
    const card = totalsFor(t, state, order.checkId, 'card');
    const totals = { ...card, rounding_amount: cashPart.rounding, payable: card.grand_total + cashPart.rounding };
    const closed = await pushed(t, device, cashier, [
      ...rest,
      event('check.closed', 'check', order.checkId, { totals }),
    ]);
    assert.deepEqual(closed.rejected, []);
  });

  it('cancels a part of a check still being paid with the manager’s approval of its amount, never after closing', async () => {
    const order = orderWith(t);
    await pushed(t, device, waiter, order.events);
    const part = payment(order.checkId, 'card', 2_000_000);
    await pushed(t, device, cashier, [event('check.locked', 'check', order.checkId, {}), part]);
    const voided = async (paymentId, value) => {
      const token = await approval(t, cashier, 'payment.void', { aggregate_id: paymentId, kind: 'amount', value });
      return event(
        'payment.voided',
        'payment',
        paymentId,
        { authorization_token: token },
        { employee_id: STAFF.cashier.id },
      );
    };
    const tooSmall = await pushed(t, device, cashier, [await voided(part.aggregate_id, 1_000_000)]);
    assert.deepEqual(codes(tooSmall), ['AUTHZ_SCOPE']);
    const ok = await pushed(t, device, cashier, [await voided(part.aggregate_id, 2_000_000)]);
    assert.deepEqual(ok.rejected, []);
    assert.deepEqual(t.hub.book.orders[order.orderId].checks[0].payments ?? [], []);
    // Paid and closed, its payment can no longer be cancelled.
    const batch = closingBatch(t, order.state(), order.checkId, [{ tender: 'card' }]).slice(1);
    await pushed(t, device, cashier, batch);
    const late = await pushed(t, device, cashier, [await voided(batch[0].aggregate_id, batch[0].payload.amount)]);
    assert.deepEqual(codes(late), ['INVALID_TRANSITION']);
  });

  it('closes on credit only with the manager’s approval of the payment and its amount', async () => {
    const snapshot = await t.request('GET', '/sync/snapshot?scope=pos', { auth: t.deviceAuth(device) });
    const accounts = t.hub.core.call('houseAccountsFromSnapshot', [snapshot.body]);
    assert.equal(accounts.length, 2);
    const order = orderWith(t);
    await pushed(t, device, waiter, order.events);
    const totals = totalsFor(t, order.state(), order.checkId, 'house_account');
    const credit = (token) =>
      payment(order.checkId, 'house_account', totals.payable, {
        house_account_id: accounts[0].id,
        ...(token ? { authorization_token: token } : {}),
      });
    const lock = event('check.locked', 'check', order.checkId, {});
    assert.deepEqual(codes(await pushed(t, device, cashier, [lock, credit(undefined)])), ['FORBIDDEN']);
    const e = credit(undefined);
    const token = await approval(t, cashier, 'payment.house_account', {
      aggregate_id: e.aggregate_id,
      kind: 'amount',
      value: totals.payable,
    });
    e.payload.authorization_token = token;
    const closing = event('check.closed', 'check', order.checkId, { totals });
    const answer = await pushed(t, device, cashier, [e, closing]);
    assert.deepEqual(answer.rejected, []);
  });

  it('keeps a closed check in the fiscal queue until its number arrives, digits only', async () => {
    const order = orderWith(t);
    await pushed(t, device, waiter, [
      ...order.events,
      ...closingBatch(t, order.state(), order.checkId, [{ tender: 'card' }]),
    ]);
    const waiting = async () =>
      (await staffCall(t, cashier, 'GET', '/fiscal/queue?status=manual_required')).body.rows.filter(
        (r) => r.check_id === order.checkId,
      );
    const [row] = await waiting();
    assert.deepEqual([row.order_id, row.status, row.fiscal_number], [order.orderId, 'manual_required', null]);
    const post = (id, number) => staffCall(t, cashier, 'POST', `/fiscal/${id}/manual`, { fiscal_number: number });
    const refusals = [
      [row.id, '123', 422],
      [row.id, '12a45', 422],
      [row.id, '1'.repeat(21), 422],
      [row.id, 123456, 422],
      [randomUUID(), '123456', 404],
    ];
    for (const [id, number, status] of refusals) assert.equal((await post(id, number)).status, status, String(number));
    const saved = await post(row.id, '00012345');
    assert.deepEqual([saved.status, saved.body.status, saved.body.settled_by], [200, 'done', STAFF.cashier.id]);
    assert.deepEqual(await waiting(), []);
    assert.equal((await post(row.id, '00012345')).status, 200, 'the same number again');
    assert.equal((await post(row.id, '99999999')).status, 409, 'another number');
    const admin = await t.admin('GET', '/fiscal');
    assert.equal(admin.body.rows.find((r) => r.id === row.id).fiscal_number, '00012345');
    const noSession = await t.request('GET', '/fiscal/queue?status=manual_required', { auth: t.deviceAuth(device) });
    assert.equal(noSession.status, 401);
  });
});
