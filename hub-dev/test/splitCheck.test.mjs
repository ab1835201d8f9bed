import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { START, STAFF, event, linkedHub } from '../testkit/hub.mjs';

// An order split into two checks, built with the terminal's own rules, and a
// dish added afterwards to the second check ("+" on one of its rows): the hub
// must replay the dish where the terminals do, or it refuses a closing.
describe('a split order at the hub', () => {
  let t;
  let device;
  let session;
  before(async () => ({ t, device, session } = await linkedHub()));
  after(() => t.close());

  // An order with a dish on each of its two checks, as a terminal records it.
  function splitOrder() {
    const core = t.hub.core;
    const order = {
      orderId: randomUUID(),
      first: randomUUID(),
      second: randomUUID(),
      events: /** @type {any[]} */ ([]),
    };
    let state = core.call('emptyOrder', [order.orderId, order.first, ['t1'], 2, START, STAFF.waiter.id]);
    order.events.push(
      event('order.created', 'order', order.orderId, {
        check_id: order.first,
        table_ids: ['t1'],
        guest_count: 2,
        server_id: STAFF.waiter.id,
      }),
    );
    /** Adds a dish as "+" does, on the given check; answers the event. */
    const add = (lineId, unitPrice, checkId) => {
      const item = {
        lineId,
        menuItemId: 'adana',
        name: 'Adana',
        unitPrice,
        taxRateBp: 1200,
        ...(checkId ? { checkId } : {}),
      };
      const added = core.call('addLine', [state, item]);
      state = added.state;
      return event('order.line_added', 'order', order.orderId, core.call('lineAddedPayload', [added.line]));
    };
    const [l1, l2] = [randomUUID(), randomUUID()];
    order.events.push(add(l1, 4_500_000), add(l2, 3_000_000));
    const split = core.call('splitByLines', [state, order.second, [l2]]);
    state = split.state;
    order.events.push(event('check.created', 'check', order.second, { check_id: order.second, line_ids: split.moved }));
    return {
      ...order,
      add,
      state: () => state,
      checkAtHub: (lineId) => t.hub.book.orders[order.orderId]?.lines.find((l) => l.lineId === lineId)?.checkId,
    };
  }

  // Lock, pay by cash and close a check with the totals the terminal computed.
  function closing(state, checkId) {
    const totals = t.hub.core.call('checkTotalsOf', [t.hub.core.call('paymentTotals', [state, 'cash', checkId])]);
    return [
      event('check.locked', 'check', checkId, {}),
      event('payment.captured', 'payment', randomUUID(), {
        check_id: checkId,
        tender_type: 'cash',
        amount: totals.payable,
        rounding_amount: totals.rounding_amount,
      }),
      event('check.closed', 'check', checkId, { totals }),
    ];
  }

  it('puts a dish added to the second check on it and accepts that check’s closing', async () => {
    const order = splitOrder();
    const l3 = randomUUID();
    const added = order.add(l3, 3_000_000, order.second);
    const res = await t.push(device, session, [...order.events, added, ...closing(order.state(), order.second)]);
    assert.equal(res.status, 200, res.text);
    assert.deepEqual(res.body.rejected, []);
    assert.equal(order.checkAtHub(l3), order.second);
    assert.deepEqual(
      t.hub.book.orders[order.orderId].checks.map((c) => c.status),
      ['open', 'paid'],
    );
  });

  it('puts a dish that reaches it after the second check was locked on the first, and closes the second as the cashier computed', async () => {
    const order = splitOrder();
    const cashiers = order.state(); // the cashier takes payment before the waiter's dish arrives
    const [lock, ...payAndClose] = closing(cashiers, order.second);
    const l3 = randomUUID();
    const late = order.add(l3, 3_000_000, order.second); // the waiter still saw the second check open
    const res = await t.push(device, session, [...order.events, lock, late, ...payAndClose]);
    assert.equal(res.status, 200, res.text);
    assert.deepEqual(res.body.rejected, []);
    assert.equal(order.checkAtHub(l3), order.first);
  });
});
