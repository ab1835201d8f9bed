import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { STAFF, event, newOrder, startHub } from '../testkit/hub.mjs';

describe('snapshot and reference delta', () => {
  let t;
  let device;
  before(async () => {
    t = await startHub();
    device = await t.enroll();
  });
  after(() => t.close());

  const get = (path, d = device) => t.request('GET', path, { auth: t.deviceAuth(d) });

  it('carries the demo restaurant with the hub time, stream and sequence', async () => {
    const { status, body: s } = await get('/sync/snapshot?scope=pos');
    assert.equal(status, 200);
    assert.equal(s.stream_id, t.hub.state.streamId);
    assert.equal(s.sync_seq, 0);
    assert.equal(s.version, 1);
    assert.equal(s.generated_at, new Date(t.clock.now).toISOString());
    assert.equal(s.menu_items.length, 165);
    assert.equal(s.menu_categories.length, 12);
    assert.equal(s.tables.length, 24);
    assert.equal(s.service_areas.length, 3);
    assert.ok(s.menu_items.every((i) => Number.isSafeInteger(i.base_price)));
    // every demo printer is a virtual printer of its own on this machine
    assert.deepEqual(
      s.printers.map((p) => p.address),
      ['127.0.0.1:9101', '127.0.0.1:9102', '127.0.0.1:9103'],
    );
    assert.equal(s.location.code, 'LOC01');
    assert.equal(s.tenant.settings.tax.rate_bp, 1200);
    assert.deepEqual(s.open_orders.orders, []);
    assert.equal(s.devices.find((d) => d.id === device.device_id).code, device.device_code);
    // the tax groups carry ids derived by name with the shared rule
    assert.match(s.tax_groups[0].id, /^[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('sends PIN hashes by the shared formula, and none for online-only roles', async () => {
    const { body: s } = await get('/sync/snapshot?scope=pos');
    assert.equal(s.pin_key, device.pin_key);
    const hash = (pin) => createHmac('sha256', Buffer.from(s.pin_key, 'base64url')).update(pin).digest('hex');
    const byId = Object.fromEntries(s.employees.map((e) => [e.id, e]));
    assert.equal(byId[STAFF.waiter.id].pin_hash, hash(STAFF.waiter.pin));
    assert.equal(byId[STAFF.manager.id].pin_hash, hash(STAFF.manager.pin));
    assert.equal(byId[STAFF.cashier.id].pin_hash, null);
    assert.deepEqual(
      Object.keys(byId).sort(),
      Object.values(STAFF)
        .map((p) => p.id)
        .sort(),
    );
  });

  it('leaves the keys out for a device without offline PINs', async () => {
    await t.admin('POST', `/devices/${device.device_id}/offline-pin`, { allowed: false });
    const { body: s } = await get('/sync/snapshot?scope=pos');
    assert.equal(s.pin_key, undefined);
    assert.equal(s.card_key, undefined);
    assert.equal(s.devices.find((d) => d.id === device.device_id).offline_pin_allowed, false);
    await t.admin('POST', `/devices/${device.device_id}/offline-pin`, { allowed: true });
  });

  it('sends in a delta only the sections changed since a version', async () => {
    const { body: none } = await get('/sync/delta?since=1');
    assert.deepEqual(none.sections, {});
    const item = t.hub.state.sections.menu_items[0].id;
    await t.admin('POST', `/menu/items/${item}/stop`, { stopped: true, note: ' tugadi ' });
    const { body: d } = await get(`/sync/delta?since=1&stream_id=${t.hub.state.streamId}`);
    assert.equal(d.version, 2);
    assert.deepEqual(Object.keys(d.sections), ['menu_item_availability']);
    const [row] = d.sections.menu_item_availability;
    assert.deepEqual(row, {
      menu_item_id: item,
      location_id: t.hub.state.location.id,
      channel: null,
      price_override: null,
      is_available: false,
      stopped_until: null,
      stopped_note: 'tugadi',
    });
    assert.deepEqual((await get('/sync/delta?since=2')).body.sections, {});
    await t.admin('POST', `/menu/items/${item}/stop`, { stopped: false });
    assert.equal((await get('/sync/delta?since=2')).body.sections.menu_item_availability[0].is_available, true);
  });

  for (const [name, path, status, code] of [
    ['a version ahead of the hub', '/sync/delta?since=99', 409, 'CURSOR_AHEAD'],
    ['another stream', '/sync/delta?since=1&stream_id=other', 409, 'STREAM_MISMATCH'],
    ['a version that is not a number', '/sync/delta?since=abc', 400, 'VALIDATION_ERROR'],
    ['no version', '/sync/delta', 400, 'VALIDATION_ERROR'],
    ['a snapshot without scope', '/sync/snapshot', 400, 'VALIDATION_ERROR'],
  ]) {
    it(`refuses ${name}`, async () => {
      const res = await get(path);
      assert.equal(res.status, status);
      assert.equal(res.body.error.code, code);
      assert.equal(typeof res.body.error.message, 'string');
    });
  }

  it('carries the open orders as the hub replayed them, and leaves closed ones out', async () => {
    const session = await t.signIn(device);
    const order = newOrder({ number: 'T01-000042' });
    const approved = await t.request('POST', '/auth/authorize', {
      body: {
        permission: 'order.discount_line',
        pin: STAFF.manager.pin,
        scope: { aggregate_id: order.orderId, line_id: order.lineId, kind: 'percent', value: 1000 },
      },
      auth: `Bearer ${session.access_token}`,
    });
    const discount = event('order.line_discounted', 'order', order.orderId, {
      line_id: order.lineId,
      type: 'percent',
      value_bp: 1000,
      authorization_token: approved.body.authorization_token,
    });
    const gone = newOrder();
    await t.push(device, session, [
      ...order.events,
      discount,
      ...gone.events,
      event('order.cancelled', 'order', gone.orderId, {}),
    ]);
    const { body: s } = await get('/sync/snapshot?scope=pos');
    assert.equal(s.sync_seq, t.hub.state.seq);
    const o = s.open_orders;
    assert.deepEqual(
      o.orders.map((r) => r.id),
      [order.orderId],
    );
    assert.equal(o.orders[0].order_number, 'T01-000042');
    assert.equal(o.orders[0].guest_count, 2);
    assert.deepEqual(o.checks, [
      { id: order.checkId, order_id: order.orderId, seq: 1, status: 'open', rounding_amount: 0 },
    ]);
    const [line] = o.lines;
    assert.equal(line.id, order.lineId);
    assert.equal(line.qty, 2);
    assert.equal(line.unit_price, 3_500_000);
    assert.equal(line.fire_status, 'pending');
    assert.equal(line.void_status, null);
    assert.deepEqual(o.discounts, [{ check_id: order.checkId, line_id: order.lineId, type: 'percent', value: 1000 }]);
  });

  it('needs the device token', async () => {
    for (const auth of [undefined, 'Device wrong', 'Bearer x']) {
      const res = await t.request('GET', '/sync/snapshot?scope=pos', { auth });
      assert.equal(res.status, 401);
      assert.equal(res.body.error.code, 'UNAUTHENTICATED');
    }
  });
});
