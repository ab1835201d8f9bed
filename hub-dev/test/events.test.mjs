import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { BATCH_MAX } from '../src/events.mjs';
import { START, STAFF, event, linkedHub, newOrder, startHub } from '../testkit/hub.mjs';

// A check closed by cash: lock, capture the payable, close with the totals.
function closing(t, order, totals, tender = 'cash') {
  return [
    event('check.locked', 'check', order.checkId, {}),
    event('payment.captured', 'payment', randomUUID(), {
      check_id: order.checkId,
      tender_type: tender,
      amount: totals.payable,
    }),
    event('check.closed', 'check', order.checkId, { totals }),
  ];
}

describe('event push', () => {
  let t;
  let device;
  let session;
  before(async () => ({ t, device, session } = await linkedHub()));
  after(() => t.close());

  it('accepts a batch, answers the hub time and sequence, and stores it once when sent again', async () => {
    const order = newOrder();
    const first = await t.push(device, session, order.events);
    assert.equal(first.status, 200);
    assert.deepEqual(
      first.body.accepted,
      order.events.map((e) => e.id),
    );
    assert.deepEqual(first.body.rejected, []);
    assert.deepEqual(first.body.notices, []);
    assert.equal(first.body.server_time, new Date(t.clock.now).toISOString());
    const seq = first.body.server_seq;
    const again = await t.push(device, session, order.events); // a new idempotency key, the same events
    assert.deepEqual(
      again.body.accepted,
      order.events.map((e) => e.id),
    );
    assert.equal(again.body.server_seq, seq);
    assert.equal(t.hub.state.events.filter((e) => e.aggregate_id === order.orderId).length, 2);
  });

  it('answers a repeated X-Idempotency-Key with the first answer, and refuses it on another body', async () => {
    const key = randomUUID();
    const order = newOrder();
    const first = await t.push(device, session, order.events, { 'x-idempotency-key': key });
    t.clock.now += 1000;
    const second = await t.push(device, session, order.events, { 'x-idempotency-key': key });
    assert.deepEqual({ ...second.body, server_time: null }, { ...first.body, server_time: null });
    const other = await t.push(device, session, newOrder().events, { 'x-idempotency-key': key });
    assert.equal(other.status, 422);
    assert.equal(other.body.error.code, 'VALIDATION_ERROR');
  });

  it('keeps the device time only for events that carry the clock offset', async () => {
    const order = newOrder();
    const { device_clock_offset: _omit, ...withoutOffset } = order.events[1];
    await t.push(device, session, [order.events[0], withoutOffset]);
    const [created, line] = t.hub.state.events.filter((e) => e.aggregate_id === order.orderId);
    assert.equal(created.occurred_at, order.events[0].occurred_at);
    assert.equal(line.occurred_at, new Date(t.clock.now).toISOString());
  });

  it('rejects order events without a staff session as SESSION_REQUIRED', async () => {
    const order = newOrder();
    const res = await t.push(device, null, order.events);
    assert.equal(res.status, 200);
    assert.deepEqual(res.body.accepted, []);
    assert.deepEqual(
      res.body.rejected.map((r) => r.code),
      ['SESSION_REQUIRED', 'SESSION_REQUIRED'],
    );
    const control = event('device.app_control', 'system', device.device_id, {
      action: 'reload',
      manager_employee_id: STAFF.manager.id,
      occurred_at: new Date(START).toISOString(),
    });
    assert.deepEqual((await t.push(device, null, [control])).body.accepted, [control.id]);
  });

  it('judges order events by the order as the hub has it', async () => {
    const order = newOrder();
    const open = newOrder();
    const stranger = event('order.line_added', 'order', randomUUID(), {
      line_id: randomUUID(),
      menu_item_id: 'x',
      name: 'X',
      qty: 1,
      unit_price: 1,
      tax_rate_bp: 0,
    });
    const duplicateLine = event('order.line_added', 'order', order.orderId, { ...order.events[1].payload });
    const unlockedPayment = event('payment.captured', 'payment', randomUUID(), {
      check_id: open.checkId,
      tender_type: 'cash',
      amount: 100,
    });
    const res = await t.push(device, session, [
      ...order.events,
      ...open.events,
      stranger,
      duplicateLine,
      unlockedPayment,
    ]);
    assert.deepEqual(
      res.body.rejected.map((r) => [r.id, r.code]),
      [
        [stranger.id, 'NOT_FOUND'],
        [duplicateLine.id, 'LINE_EXISTS'],
        [unlockedPayment.id, 'INVALID_TRANSITION'],
      ],
    );
    assert.equal(res.body.accepted.length, 4);
  });

  it('recomputes the closing totals with the shared calculation', async () => {
    // 2 × 35 000 so'm with 12 % tax included and the tenant's 10 % service charge
    const totals = t.hub.core.call('checkTotalsOf', [
      t.hub.core.call('calcCheck', [
        {
          lines: [{ qty: 2, unit_price: 3_500_000, tax_bp: 1200 }],
          service_charge_bp: 1000,
          tax: { rate_bp: 1200, inclusive: true },
          payment: { tender: 'cash', rounding_unit: 100_000 },
        },
      ]),
    ]);
    assert.equal(totals.subtotal, 7_000_000);
    assert.equal(totals.grand_total, 7_700_000);

    const good = newOrder();
    const ok = await t.push(device, session, [...good.events, ...closing(t, good, totals)]);
    assert.deepEqual(ok.body.rejected, []);
    // the line was never sent: the closing sends it, and the device is told
    assert.deepEqual(ok.body.notices, [
      { id: ok.body.accepted[4], code: 'PENDING_LINES_FIRED', details: { line_ids: [good.lineId] } },
    ]);
    assert.ok(!(good.orderId in t.hub.book.orders)); // closed: no longer open
    const late = event('order.line_added', 'order', good.orderId, { ...good.events[1].payload, line_id: randomUUID() });
    // A refund is the manager's (a waiter would need the manager's token).
    const refund = event(
      'refund.issued',
      'check',
      good.checkId,
      {
        check_id: good.checkId,
        line_ids: [good.lineId],
        amounts: {
          refund_net_sales: totals.net_sales,
          refund_service_charge: totals.service_charge,
          refund_tax: totals.tax_amount,
          refund_grand_total: totals.grand_total,
        },
        reason: 'mehmon qaytardi',
      },
      { employee_id: STAFF.manager.id },
    );
    const after = await t.push(device, session, [late, refund]);
    assert.deepEqual(
      after.body.rejected.map((r) => [r.id, r.code]),
      [[late.id, 'INVALID_TRANSITION']],
    );
    assert.deepEqual(after.body.accepted, [refund.id]);

    const bad = newOrder();
    const wrong = { ...totals, grand_total: totals.grand_total + 100, payable: totals.payable + 100 };
    const res = await t.push(device, session, [...bad.events, ...closing(t, bad, wrong)]);
    const [refusal] = res.body.rejected;
    assert.equal(refusal.code, 'BUSINESS_RULE');
    assert.deepEqual(refusal.details.fields, ['grand_total', 'payable']);
    assert.equal(refusal.details.expected.grand_total, totals.grand_total);
    assert.ok(bad.orderId in t.hub.book.orders);
  });

  it('makes a repeated order number unique and tells the device', async () => {
    const one = newOrder({ number: 'T01-000007' });
    const two = newOrder({ number: 'T01-000007' });
    await t.push(device, session, one.events);
    const res = await t.push(device, session, two.events);
    assert.deepEqual(res.body.notices, [
      {
        id: two.events[0].id,
        code: 'ORDER_NUMBER_CHANGED',
        details: { order_id: two.orderId, order_number: 'T01-000007-2' },
      },
    ]);
  });

  for (const [name, body, field] of /** @type {[string, any, string | undefined][]} */ ([
    ['a body that is not an object', [], undefined],
    ['events that are not a list', { events: {} }, 'events'],
    ['another device id', { events: [] }, undefined],
  ])) {
    it(`refuses ${name}`, async () => {
      const res = await t.request('POST', '/sync/events', {
        body:
          name === 'another device id'
            ? { device_id: randomUUID(), ...body }
            : { device_id: device.device_id, ...body },
        auth: `Bearer ${session.access_token}`,
      });
      if (name === 'another device id') {
        assert.equal(res.status, 403);
        assert.equal(res.body.error.code, 'FORBIDDEN');
      } else {
        assert.equal(res.status, 400);
        assert.equal(res.body.error.code, 'VALIDATION_ERROR');
        if (field) assert.equal(res.body.error.details.field, field);
      }
    });
  }

  it(`refuses more than ${BATCH_MAX} events in one batch`, async () => {
    const events = Array.from({ length: BATCH_MAX + 1 }, () => newOrder().events[0]);
    const res = await t.push(device, session, events);
    assert.equal(res.status, 400);
    assert.equal(res.body.error.code, 'VALIDATION_ERROR');
  });

  it('rejects malformed envelopes one by one', async () => {
    const order = newOrder();
    const cases = [
      { ...order.events[0], occurred_at: 'yesterday' },
      { ...order.events[0], aggregate_type: 'planet' },
      { ...order.events[0], payload: null },
      'not an event',
    ];
    const res = await t.push(device, session, [...cases, ...order.events]);
    assert.equal(res.status, 200);
    assert.deepEqual(
      res.body.rejected.map((r) => r.code),
      ['VALIDATION_ERROR', 'VALIDATION_ERROR', 'VALIDATION_ERROR', 'VALIDATION_ERROR'],
    );
    assert.deepEqual(
      res.body.accepted,
      order.events.map((e) => e.id),
    );
  });

  it('rejects order events whose figures the hub cannot keep', async () => {
    const order = newOrder();
    const line = order.events[1].payload;
    const bad = [{ qty: 'abc' }, { qty: 1.5 }, { unit_price: 1.5 }, { tax_rate_bp: 20_000 }, { line_id: 5 }].map(
      (change) => event('order.line_added', 'order', order.orderId, { ...line, line_id: randomUUID(), ...change }),
    );
    const badPayment = event('payment.captured', 'payment', randomUUID(), {
      check_id: order.checkId,
      tender_type: 'bitcoin',
      amount: 1,
    });
    const res = await t.push(device, session, [...order.events, ...bad, badPayment]);
    assert.deepEqual(
      res.body.accepted,
      order.events.map((e) => e.id),
    );
    assert.deepEqual(
      res.body.rejected.map((r) => r.code),
      Array(6).fill('VALIDATION_ERROR'),
    );
    assert.equal(t.hub.book.orders[order.orderId].lines.length, 1);
  });

  it('rejects an event of any shape with a code, and stores the rest of its batch once', async () => {
    const order = newOrder();
    const shapes = [
      { line_ids: 5, to_order_id: randomUUID() },
      { line_ids: [5, null], to_order_id: 7 },
      { line_ids: 'all' },
      { line_ids: [{}], to_order_id: [] },
    ].map((payload) => event('order.lines_moved', 'order', order.orderId, payload));
    const odd = [
      event('order.line_voided', 'order', order.orderId, { line_id: { id: order.lineId }, stage: 1 }),
      event('order.created', 'order', randomUUID(), { check_id: 5, table_ids: 'T1', guest_count: '2' }),
      event('check.closed', 'check', order.checkId, { totals: 'all paid' }),
      event('payment.captured', 'payment', randomUUID(), { check_id: [], tender_type: null, amount: {} }),
    ];
    const batch = [order.events[0], ...shapes, ...odd, order.events[1]];
    for (let round = 0; round < 2; round++) {
      const res = await t.push(device, session, batch);
      assert.equal(res.status, 200, res.text);
      assert.deepEqual(res.body.accepted, [order.events[0].id, order.events[1].id]);
      assert.deepEqual(
        res.body.rejected.map((r) => r.code),
        Array(shapes.length + odd.length).fill('VALIDATION_ERROR'),
      );
    }
    assert.equal(t.hub.state.events.filter((e) => e.aggregate_id === order.orderId).length, 2);
  });

  it('refuses a batch from a device whose clock is off', async () => {
    const res = await t.push(device, session, newOrder().events, { 'x-clock-offset': '-61000' });
    assert.equal(res.status, 409);
    assert.equal(res.body.error.code, 'CLOCK_SKEW');
    assert.equal(
      (await t.push(device, session, newOrder().events, { 'x-clock-offset': 'soon' })).body.error.code,
      'VALIDATION_ERROR',
    );
  });
});

describe('event pull', () => {
  let t;
  let a;
  let b;
  before(async () => {
    t = await startHub();
    a = await t.enroll();
    b = await t.enroll();
    const sa = await t.signIn(a);
    const sb = await t.signIn(b, STAFF.manager.pin);
    await t.push(a, sa, newOrder({ number: 'T01-000001' }).events); // seq 1, 2
    await t.push(a, null, [
      event('device.app_control', 'system', a.device_id, {
        action: 'exit',
        manager_employee_id: STAFF.manager.id,
        occurred_at: new Date(START).toISOString(),
      }),
    ]); // seq 3
    await t.push(b, sb, newOrder().events); // seq 4, 5
  });
  after(() => t.close());

  const pull = (query, d = a) => t.request('GET', `/sync/events?${query}`, { auth: t.deviceAuth(d) });

  it('pages through all devices’ events in sequence with has_more', async () => {
    const types = 'aggregate_types=order,check,payment,table';
    const one = (await pull(`since_seq=0&limit=2&${types}&stream_id=${t.hub.state.streamId}`)).body;
    assert.deepEqual(
      one.events.map((e) => e.seq),
      [1, 2],
    );
    assert.equal(one.has_more, true);
    assert.equal(one.next_seq, 3); // the system event after the page is passed over
    const two = (await pull(`since_seq=${one.next_seq}&limit=2&${types}`)).body;
    assert.deepEqual(
      two.events.map((e) => e.seq),
      [4, 5],
    ); // the system event is skipped
    assert.equal(two.has_more, false);
    assert.equal(two.next_seq, 5);
    const three = (await pull(`since_seq=5&limit=1000&${types}`)).body;
    assert.deepEqual(three, {
      events: [],
      next_seq: 5,
      has_more: false,
      server_time: new Date(t.clock.now).toISOString(),
    });
  });

  it('names the device and the order of each event, and the hub number of a new order', async () => {
    const { events } = (await pull('since_seq=0')).body;
    assert.deepEqual(
      events.map((e) => e.device_id),
      [a.device_id, a.device_id, a.device_id, b.device_id, b.device_id],
    );
    assert.equal(events[0].order_number, 'T01-000001');
    assert.equal(events[1].order_id, events[0].aggregate_id);
    assert.equal(events[2].aggregate_type, 'system');
    assert.equal(events[0].received_at, undefined);
  });

  for (const [name, query, status, code] of [
    ['a cursor ahead of the hub', 'since_seq=6', 409, 'CURSOR_AHEAD'],
    ['another stream', 'since_seq=0&stream_id=elsewhere', 409, 'STREAM_MISMATCH'],
    ['no cursor', 'limit=10', 400, 'VALIDATION_ERROR'],
    ['a limit over 1000', 'since_seq=0&limit=1001', 400, 'VALIDATION_ERROR'],
    ['an unknown aggregate type', 'since_seq=0&aggregate_types=order,planet', 400, 'VALIDATION_ERROR'],
  ]) {
    it(`refuses ${name}`, async () => {
      const res = await pull(query);
      assert.equal(res.status, status);
      assert.equal(res.body.error.code, code);
    });
  }

  it('lists what the hub stored per device for the scenario tests', async () => {
    const { body } = await t.admin('GET', `/events?device_id=${b.device_id}`);
    assert.deepEqual(
      body.events.map((e) => e.seq),
      [4, 5],
    );
    assert.equal(body.seq, 5);
  });
});
