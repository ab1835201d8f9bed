import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { STAFF, linkedHub, newOrder, until } from '../testkit/hub.mjs';

describe('fault switches', () => {
  let t;
  let device;
  let session;
  before(async () => ({ t, device, session } = await linkedHub()));
  after(() => t.close());

  const snapshot = () => t.request('GET', '/api/sync/snapshot?scope=pos', { auth: t.deviceAuth(device) });
  const fault = (body) => t.admin('POST', '/fault', body);

  it('needs the admin token', async () => {
    for (const headers of [{}, { 'x-admin-token': 'wrong' }]) {
      const res = await t.request('POST', '/__admin/fault', { body: { fault: 'offline' }, headers });
      assert.equal(res.status, 401);
      assert.equal(res.body.error.code, 'UNAUTHENTICATED');
    }
    assert.equal(t.hub.faults.mode, null);
  });

  it('goes offline: API connections are closed, the page and the admin stay', async () => {
    await fault({ fault: 'offline' });
    await assert.rejects(snapshot(), TypeError);
    assert.equal((await t.request('GET', '/')).status, 200);
    assert.equal((await t.admin('GET', '/state')).body.fault.mode, 'offline');
    await fault({ fault: 'clear' });
    assert.equal((await snapshot()).status, 200);
  });

  it('answers 5xx with or without the hub error body', async () => {
    await fault({ fault: 'status5xx' });
    const plain = await snapshot();
    assert.equal(plain.status, 503);
    assert.equal(plain.body, undefined); // an HTML page, as from a proxy
    await fault({ fault: 'status5xx', status: 500, error_body: true });
    const shaped = await snapshot();
    assert.equal(shaped.status, 500);
    assert.equal(shaped.body.error.code, 'EDGE_OFFLINE');
    assert.equal((await fault({ fault: 'status5xx', status: 404 })).body.error.code, 'VALIDATION_ERROR');
    await fault({ fault: 'clear' });
  });

  it('stalls requests until cleared', async () => {
    await fault({ fault: 'stall' });
    const pending = snapshot();
    await until(() => t.hub.faults.stalled.size === 1);
    await fault({ fault: 'clear' });
    await assert.rejects(pending, TypeError);
    assert.equal((await snapshot()).status, 200);
  });

  it('gives a one-shot notice to the next accepted event', async () => {
    const details = { order_number: 'T01-000009', refund_id: 'r1' };
    await fault({ fault: 'notice', code: 'CHECK_REOPENED', details });
    const order = newOrder();
    const first = await t.push(device, session, order.events);
    assert.deepEqual(first.body.notices, [{ id: order.events[0].id, code: 'CHECK_REOPENED', details }]);
    const again = await t.push(device, session, newOrder().events);
    assert.deepEqual(again.body.notices, []);
    assert.equal((await fault({ fault: 'notice', code: 'lower' })).body.error.code, 'VALIDATION_ERROR');
  });

  it('rejects every pushed event with a given code', async () => {
    await fault({ fault: 'rejectCode', code: 'DAY_CLOSED' });
    const order = newOrder();
    const res = await t.push(device, session, order.events);
    assert.deepEqual(res.body.accepted, []);
    assert.deepEqual(
      res.body.rejected.map((r) => [r.id, r.code]),
      order.events.map((e) => [e.id, 'DAY_CLOSED']),
    );
    assert.equal((await fault({ fault: 'rejectCode', code: 'lower case' })).body.error.code, 'VALIDATION_ERROR');
    await fault({ fault: 'clear' });
    assert.equal((await t.push(device, session, order.events)).body.accepted.length, 2);
  });

  it('restores the database: cursors are ahead, the stream changes', async () => {
    await t.push(device, session, newOrder().events);
    const { seq, stream_id: oldStream } = (await t.admin('GET', '/state')).body;
    const pull = (query) => t.request('GET', `/sync/events?${query}`, { auth: t.deviceAuth(device) });

    const kept = await fault({ fault: 'restore', keep_events: 2, same_stream: true });
    assert.deepEqual(kept.body.restored, { seq: 2, stream_id: oldStream });
    assert.equal((await pull(`since_seq=${seq}&stream_id=${oldStream}`)).body.error.code, 'CURSOR_AHEAD');

    const fresh = (await fault({ fault: 'restore' })).body.restored;
    assert.equal(fresh.seq, 0);
    assert.notEqual(fresh.stream_id, oldStream);
    assert.equal((await pull(`since_seq=0&stream_id=${oldStream}`)).body.error.code, 'STREAM_MISMATCH');
    const snap = (await snapshot()).body;
    assert.equal(snap.sync_seq, 0);
    assert.equal(snap.stream_id, fresh.stream_id);
    assert.deepEqual(snap.open_orders.orders, []);
  });

  it('revokes the device', async () => {
    const res = await fault({ fault: 'revoke', device_id: device.device_id });
    assert.deepEqual(res.body.revoked, [device.device_id]);
    assert.equal((await snapshot()).body.error.code, 'DEVICE_REVOKED');
    const pin = await t.request('POST', '/auth/pin', { body: { pin: STAFF.waiter.pin }, auth: t.deviceAuth(device) });
    assert.equal(pin.body.error.code, 'DEVICE_REVOKED');
    assert.equal((await t.admin('GET', '/devices')).body.devices[0].revoked_at, new Date(t.clock.now).toISOString());
  });

  it('refuses an unknown switch', async () => {
    const res = await fault({ fault: 'explode' });
    assert.equal(res.status, 400);
    assert.ok(res.body.error.details.allowed.includes('offline'));
  });
});
