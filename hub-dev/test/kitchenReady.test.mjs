import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { STAFF, event, linkedHub, newOrder } from '../testkit/hub.mjs';
import { locationListener } from '../testkit/realtime.mjs';

// The kitchen pressing "ready" on a station ticket: the order's waiters hear
// of it with the ticket's dishes, the place and the station.
describe('kitchen ready', () => {
  let t;
  let device;
  let session;
  before(async () => {
    ({ t, device, session } = await linkedHub());
  });
  after(() => t.close());

  it('tells the ticket’s dishes, place and servers through realtime', async () => {
    const order = newOrder({ number: 'T01-000042' });
    const created = order.events[0];
    created.payload.table_ids = [t.hub.state.sections.tables[0].id];
    created.payload.server_id = STAFF.waiter.id;
    const send = event('order.fired', 'order', order.orderId, { line_ids: [order.lineId] });
    assert.deepEqual((await t.push(device, session, [...order.events, send])).body.rejected, []);
    const ticket = (await t.admin('GET', `/tickets?order_id=${order.orderId}`)).body.tickets.find(
      (k) => k.kind === 'kitchen',
    );

    const socket = await locationListener(t.url, device);
    try {
      const heard = new Promise((resolve) => socket.on('event', resolve));
      const res = await t.admin('POST', `/tickets/${ticket.ticket_id}/ready`);
      assert.equal(res.status, 200);
      assert.deepEqual(await heard, {
        type: 'kds.lines_ready',
        seq: null,
        payload: {
          ticket_id: ticket.ticket_id,
          order_id: order.orderId,
          order_number: 'T01-000042',
          table: t.hub.state.sections.tables[0].number,
          station_name: ticket.station,
          names: ['Osh'],
          server_ids: [STAFF.waiter.id],
        },
      });
    } finally {
      socket.close();
    }
  });

  it('refuses a ticket it does not hold', async () => {
    const res = await t.admin('POST', '/tickets/no-such-ticket/ready');
    assert.deepEqual([res.status, res.body.error.code], [404, 'NOT_FOUND']);
  });
});
