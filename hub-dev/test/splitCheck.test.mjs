import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { START, STAFF, event, linkedHub } from '../testkit/hub.mjs';

// An order split into two checks, built with the terminal's own rules, and a
// dish added to the second check afterwards ("+" on one of its rows): the hub
// must replay the dish onto that check, or it refuses the check's closing.
describe('a split order at the hub', () => {
  let t;
  let device;
  let session;
  before(async () => ({ t, device, session } = await linkedHub()));
  after(() => t.close());

  it('puts a dish added to the second check on it and accepts that check’s closing', async () => {
    const core = t.hub.core;
    const orderId = randomUUID();
    const [first, second] = [randomUUID(), randomUUID()];
    let state = core.call('emptyOrder', [orderId, first, ['t1'], 2, START, STAFF.waiter.id]);
    const events = [
      event('order.created', 'order', orderId, {
        check_id: first,
        table_ids: ['t1'],
        guest_count: 2,
        server_id: STAFF.waiter.id,
      }),
    ];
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
      events.push(event('order.line_added', 'order', orderId, core.call('lineAddedPayload', [added.line])));
    };
    const [l1, l2, l3] = [randomUUID(), randomUUID(), randomUUID()];
    add(l1, 4_500_000);
    add(l2, 3_000_000);
    const split = core.call('splitByLines', [state, second, [l2]]);
    state = split.state;
    events.push(event('check.created', 'check', second, { check_id: second, line_ids: split.moved }));
    add(l3, 3_000_000, second);

    const totals = core.call('checkTotalsOf', [core.call('paymentTotals', [state, 'cash', second])]);
    events.push(
      event('check.locked', 'check', second, {}),
      event('payment.captured', 'payment', randomUUID(), {
        check_id: second,
        tender_type: 'cash',
        amount: totals.payable,
        rounding_amount: totals.rounding_amount,
      }),
      event('check.closed', 'check', second, { totals }),
    );
    const res = await t.push(device, session, events);
    assert.equal(res.status, 200, res.text);
    assert.deepEqual(res.body.rejected, []);

    const atHub = t.hub.book.orders[orderId];
    const checkOf = (lineId) => atHub.lines.find((l) => l.lineId === lineId).checkId;
    assert.deepEqual([checkOf(l1), checkOf(l2), checkOf(l3)], [first, second, second]);
    assert.deepEqual(
      atHub.checks.map((c) => c.status),
      ['open', 'paid'],
    );
  });
});
