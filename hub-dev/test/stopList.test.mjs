import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { STAFF, linkedHub } from '../testkit/hub.mjs';
import { locationListener } from '../testkit/realtime.mjs';

// Dishes stopped and resumed from the order screen: by a person allowed to, or
// with a manager's one-time approval token for exactly that dish and action.
describe('stop list from the order screen', () => {
  let t;
  let device;
  let waiter;
  let manager;
  let cashier;
  let items;
  before(async () => {
    ({ t, device, session: waiter } = await linkedHub());
    manager = await t.signIn(device, STAFF.manager.pin);
    cashier = await t.signIn(device, STAFF.cashier.pin);
    items = t.hub.state.sections.menu_items.map((i) => i.id);
  });
  after(() => t.close());

  const bearer = (session) => `Bearer ${session.access_token}`;
  /**
   * @param {any} session a staff session, or null for the device alone
   * @param {string} item
   * @param {'stop' | 'resume'} action
   * @param {{body?: any, token?: string}} [options]
   */
  const change = (session, item, action, options = {}) => {
    const { body = action === 'stop' ? { reason: 'manual' } : {}, token } = options;
    return t.request('POST', `/menu/items/${encodeURIComponent(item)}/${action}`, {
      body,
      auth: session ? bearer(session) : t.deviceAuth(device),
      headers: token ? { 'x-authorization-token': token } : {},
    });
  };
  const approval = async (item, kind, pin = STAFF.manager.pin) => {
    const res = await t.request('POST', '/auth/authorize', {
      body: { permission: 'menu.stop_list', pin, scope: { aggregate_id: item, kind } },
      auth: bearer(waiter),
    });
    assert.equal(res.status, 200, res.text);
    return res.body.authorization_token;
  };
  const stoppedAtHub = (item) => {
    const row = t.hub.state.sections.menu_item_availability.find((r) => r.menu_item_id === item);
    return row ? !row.is_available : false;
  };

  it('lets a manager stop and resume a dish; the delta carries it and the terminals get a signal', async () => {
    const socket = await locationListener(t.url, device);
    try {
      const signal = new Promise((resolve) => socket.once('event', resolve));
      const version = t.hub.state.version;
      const stop = await change(manager, items[0], 'stop');
      assert.equal(stop.status, 200, stop.text);
      assert.deepEqual(stop.body, { id: items[0], stopped: true });
      assert.deepEqual(await signal, {
        type: 'menu.stop_list_changed',
        seq: null,
        payload: { menu_item_id: items[0] },
      });

      const delta = await t.request('GET', `/sync/delta?since=${version}`, { auth: t.deviceAuth(device) });
      const [row] = delta.body.sections.menu_item_availability;
      assert.deepEqual(
        { item: row.menu_item_id, available: row.is_available, until: row.stopped_until },
        { item: items[0], available: false, until: null },
        'stopped until it is resumed',
      );

      const resume = await change(manager, items[0], 'resume');
      assert.deepEqual(resume.body, { id: items[0], resumed: true });
      assert.equal(stoppedAtHub(items[0]), false);
    } finally {
      socket.close();
    }
  });

  it('takes a waiter’s change only with a manager’s token for that dish and action, once', async () => {
    const token = await approval(items[1], 'stop');
    const stop = await change(waiter, items[1], 'stop', { token });
    assert.deepEqual(stop.body, { id: items[1], stopped: true });
    assert.equal(stoppedAtHub(items[1]), true);

    const again = await change(waiter, items[1], 'stop', { token });
    assert.deepEqual([again.status, again.body.error.code], [403, 'AUTHZ_INVALID'], 'a token is used once');

    const forStop = await approval(items[1], 'stop');
    const resumed = await change(waiter, items[1], 'resume', { token: forStop });
    assert.deepEqual([resumed.status, resumed.body.error.code], [403, 'AUTHZ_INVALID'], 'a stop token does not resume');
    const forOther = await approval(items[2], 'resume');
    const other = await change(waiter, items[1], 'resume', { token: forOther });
    assert.deepEqual([other.status, other.body.error.code], [403, 'AUTHZ_INVALID'], 'a token for another dish');
    assert.equal(stoppedAtHub(items[1]), true);

    const resume = await change(waiter, items[1], 'resume', { token: await approval(items[1], 'resume') });
    assert.deepEqual(resume.body, { id: items[1], resumed: true });
    assert.equal(stoppedAtHub(items[1]), false);
  });

  it('keeps each change with who made it and who approved it', async () => {
    const before = t.hub.state.stopChanges.length;
    await change(waiter, items[6], 'stop', { token: await approval(items[6], 'stop') });
    await change(manager, items[6], 'resume');
    const kept = t.hub.state.stopChanges.slice(before).map(({ at: _at, ...rest }) => rest);
    assert.deepEqual(kept, [
      {
        menu_item_id: items[6],
        action: 'stop',
        reason: 'manual',
        employee_id: STAFF.waiter.id,
        authorized_by: STAFF.manager.id,
      },
      { menu_item_id: items[6], action: 'resume', employee_id: STAFF.manager.id, authorized_by: STAFF.manager.id },
    ]);
  });

  it('refuses a waiter asking for the approval with a PIN whose owner may not change the stop list', async () => {
    const res = await t.request('POST', '/auth/authorize', {
      body: { permission: 'menu.stop_list', pin: STAFF.cashier.pin, scope: { aggregate_id: items[1], kind: 'stop' } },
      auth: bearer(waiter),
    });
    assert.deepEqual([res.status, res.body.error.code], [403, 'FORBIDDEN']);
  });

  for (const [who, session, status, code] of /** @type {[string, () => any, number, string][]} */ ([
    ['a waiter without a token', () => waiter, 403, 'PIN_REQUIRED'],
    ['a cashier without a token', () => cashier, 403, 'FORBIDDEN'],
    ['a device without a staff session', () => null, 401, 'UNAUTHENTICATED'],
  ])) {
    it(`refuses ${who} and leaves the dish as it was`, async () => {
      const version = t.hub.state.version;
      const res = await change(session(), items[3], 'stop');
      assert.deepEqual([res.status, res.body.error.code], [status, code]);
      assert.equal(stoppedAtHub(items[3]), false);
      assert.equal(t.hub.state.version, version);
    });
  }

  for (const [
    what,
    item,
    options,
    status,
    code,
  ] of /** @type {[string, string | null, {body?: any}, number, string][]} */ ([
    ['an unknown dish', 'no-such-dish', {}, 404, 'NOT_FOUND'],
    ['a stop without a reason', null, { body: {} }, 400, 'VALIDATION_ERROR'],
    ['a stop with an empty reason', null, { body: { reason: '  ' } }, 400, 'VALIDATION_ERROR'],
    ['a body that is not an object', null, { body: ['manual'] }, 400, 'VALIDATION_ERROR'],
  ])) {
    it(`answers ${what} with ${code}`, async () => {
      const res = await change(manager, item ?? items[4], 'stop', options);
      assert.deepEqual([res.status, res.body.error.code], [status, code]);
      assert.equal(stoppedAtHub(items[4]), false);
    });
  }

  it('does not use up a token on a request it refuses before the change', async () => {
    const token = await approval(items[5], 'stop');
    const bad = await change(waiter, items[5], 'stop', { body: {}, token });
    assert.equal(bad.status, 400);
    const good = await change(waiter, items[5], 'stop', { token });
    assert.deepEqual(good.body, { id: items[5], stopped: true });
  });
});
