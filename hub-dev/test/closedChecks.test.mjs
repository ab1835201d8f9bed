import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { STAFF, event, linkedHub } from '../testkit/hub.mjs';
import { closingBatch, orderWith, pushed, staffCall } from '../testkit/checks.mjs';

// Closed orders stay at the hub for the day: the check history lists them and
// the order detail shows what the refund rules read; the open orders the
// terminals load are the same as before.
describe('closed orders at the hub', () => {
  let t;
  let device;
  let session;
  before(async () => ({ t, device, session } = await linkedHub()));
  after(() => t.close());

  const tableId = () => t.hub.state.sections.tables[0].id;

  it('lists a paid order among the checks closed today and no longer among the open orders', async () => {
    const order = orderWith(t, { tableIds: [tableId()] });
    const other = orderWith(t);
    await pushed(t, device, session, [
      ...order.events,
      ...closingBatch(t, order.state(), order.checkId, [{ tender: 'cash' }]),
      ...other.events,
    ]);
    const list = await staffCall(t, session, 'GET', '/orders?status=closed');
    assert.equal(list.status, 200, list.text);
    assert.equal(list.body.business_day, '2026-12-14');
    const row = list.body.orders.find((o) => o.id === order.orderId);
    assert.deepEqual(
      { ...row, checks: undefined, opened_at: undefined, closed_at: undefined },
      {
        id: order.orderId,
        order_number: null,
        status: 'closed',
        guest_count: 2,
        server_name: 'Jasur Toshmatov',
        tables: [t.hub.state.sections.tables[0].number],
        checks: undefined,
        opened_at: undefined,
        closed_at: undefined,
      },
    );
    assert.deepEqual(
      row.checks.map((c) => ({ ...c, closed_at: typeof c.closed_at })),
      [
        {
          id: order.checkId,
          seq: 1,
          status: 'paid',
          grand_total: 9_570_000,
          paid_total: 9_600_000,
          refunded_total: 0,
          closed_at: 'string',
          tenders: ['cash'],
        },
      ],
    );
    assert.equal(
      list.body.orders.some((o) => o.id === other.orderId),
      false,
      'an open order is not closed',
    );
    const snapshot = await t.request('GET', '/sync/snapshot?scope=pos', { auth: t.deviceAuth(device) });
    const openIds = snapshot.body.open_orders.orders.map((o) => o.id);
    assert.deepEqual([openIds.includes(order.orderId), openIds.includes(other.orderId)], [false, true]);
  });

  it('answers the order detail with lines in order, payments and what each can still give back', async () => {
    const order = orderWith(t, { prices: [2_000_000, 1_000_000, 500_000] });
    const [voided] = order.lineIds;
    await pushed(t, device, session, [
      ...order.events,
      event('order.line_voided', 'order', order.orderId, { line_id: voided, stage: 'pre_send', reason: 'xato' }),
    ]);
    const state = t.hub.book.orders[order.orderId];
    const batch = closingBatch(t, state, order.checkId, [{ tender: 'card' }]);
    await pushed(t, device, session, batch);
    const res = await staffCall(t, session, 'GET', `/orders/${order.orderId}`);
    assert.equal(res.status, 200, res.text);
    assert.equal(res.body.order.status, 'closed');
    assert.deepEqual(
      res.body.lines.map((l) => [l.id, l.void_status, l.refund_id]),
      order.lineIds.map((id) => [id, id === voided ? 'pre_send' : null, null]),
    );
    const payment = batch[1];
    assert.deepEqual(res.body.payments, [
      {
        id: payment.aggregate_id,
        check_id: order.checkId,
        tender_type: 'card',
        amount: payment.payload.amount,
        status: 'captured',
        refund_of: null,
        refundable: payment.payload.amount,
      },
    ]);
    assert.deepEqual(res.body.refunds, []);
    // The detail is what the core's refund rules read: its check total is the closing's.
    const calc = t.hub.core.call('checkCalc', [res.body, order.checkId]);
    assert.equal(calc.grand_total, batch[2].payload.totals.grand_total);
  });

  it('keeps closed orders across a restart of the hub from its events', async () => {
    const order = orderWith(t);
    await pushed(t, device, session, [
      ...order.events,
      ...closingBatch(t, order.state(), order.checkId, [{ tender: 'card' }]),
    ]);
    const before = (await staffCall(t, session, 'GET', `/orders/${order.orderId}`)).body;
    t.hub.book.rebuild(t.hub.state.events);
    const after = (await staffCall(t, session, 'GET', `/orders/${order.orderId}`)).body;
    assert.deepEqual(after, before);
  });

  it('asks for the person’s own session and a known order', async () => {
    const table = [
      [{ auth: t.deviceAuth(device) }, '/orders?status=closed', 401],
      [{ auth: `Bearer ${session.access_token}` }, '/orders?status=open', 400],
      [{ auth: `Bearer ${session.access_token}` }, `/orders/${STAFF.waiter.id}`, 404],
    ];
    for (const [options, path, status] of table) {
      const res = await t.request('GET', path, options);
      assert.equal(res.status, status, `${path}: ${res.text}`);
    }
  });
});
