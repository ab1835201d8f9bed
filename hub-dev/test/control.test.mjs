// The service menu's reports as the hub takes them: approvals by a
// manager's PIN with the device alone, control reports pushed with the
// device token, and the manager proven by the approval's token.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { AUTHORIZE_LOCK_MS, AUTHZ_TOKEN_TTL_MS } from '../src/approvals.mjs';
import { STAFF, START, event, newOrder, startHub } from '../testkit/hub.mjs';

const SERVICE_MENU = 'pos.service_menu';

// A hub with two linked devices; `authorize` asks as a device alone.
async function hubWithDevices() {
  const t = await startHub();
  const devices = [await t.enroll(), await t.enroll({ name: 'POS · bar' })];
  const authorize = (device, body, auth = t.deviceAuth(device)) =>
    t.request('POST', '/auth/authorize', {
      body: { permission: SERVICE_MENU, scope: { aggregate_id: device.device_id }, ...body },
      auth,
    });
  return { t, devices, authorize };
}

// A service-menu report of a device, as its terminal builds it: no employee, system aggregate.
function report(device, action = 'reload', payload = {}) {
  const at = new Date(START).toISOString();
  const { employee_id: _none, ...envelope } = event('device.app_control', 'system', device.device_id, {
    action,
    manager_employee_id: STAFF.manager.id,
    occurred_at: at,
    ...payload,
  });
  return envelope;
}

describe('approvals at /auth/authorize', () => {
  it('answer a manager single-use token for the service menu on the device alone', async () => {
    const { t, devices, authorize } = await hubWithDevices();
    try {
      const res = await authorize(devices[0], { pin: STAFF.manager.pin });
      assert.equal(res.status, 200);
      assert.equal(typeof res.body.authorization_token, 'string');
      assert.ok(res.body.authorization_token.length >= 32);
      assert.equal(res.body.authorized_by, STAFF.manager.id);
      assert.equal(res.body.expires_in, AUTHZ_TOKEN_TTL_MS / 1000);
      assert.ok(!JSON.stringify(t.hub.state).includes(res.body.authorization_token), 'the hub keeps only its digest');
    } finally {
      await t.close();
    }
  });

  it('refuse what the device alone may not ask, and a person who may not approve', async () => {
    const { t, devices, authorize } = await hubWithDevices();
    try {
      /** @type {[string, object, number, string][]} */
      const cases = [
        ['a waiter may not open the service menu', { pin: STAFF.waiter.pin }, 403, 'FORBIDDEN'],
        [
          'another device as the scope',
          { pin: STAFF.manager.pin, scope: { aggregate_id: devices[1].device_id } },
          403,
          'FORBIDDEN',
        ],
        [
          'another permission needs a staff session',
          { pin: STAFF.manager.pin, permission: 'order.void_line_post', scope: { aggregate_id: 'o1' } },
          401,
          'UNAUTHENTICATED',
        ],
        ['an unknown permission', { pin: STAFF.manager.pin, permission: 'pos.everything' }, 400, 'VALIDATION_ERROR'],
        ['no scope', { pin: STAFF.manager.pin, scope: null }, 400, 'VALIDATION_ERROR'],
        ['no PIN', {}, 400, 'VALIDATION_ERROR'],
      ];
      for (const [why, body, status, code] of cases) {
        const res = await authorize(devices[0], body);
        assert.deepEqual([res.status, res.body.error.code], [status, code], why);
      }
      const stranger = await authorize(devices[0], { pin: STAFF.manager.pin }, 'Device not-a-token');
      assert.equal(stranger.status, 401);
      // with a staff session, other permissions are asked for the session's device
      const session = await t.signIn(devices[0]);
      const voiding = await authorize(
        devices[0],
        { pin: STAFF.manager.pin, permission: 'order.void_line_post', scope: { aggregate_id: 'o1', line_id: 'l1' } },
        `Bearer ${session.access_token}`,
      );
      assert.equal(voiding.status, 200);
      assert.equal(voiding.body.authorized_by, STAFF.manager.id);
    } finally {
      await t.close();
    }
  });

  it('answer a wrong PIN with PIN_INVALID, lock the device at the fifth, and open it again after the pause', async () => {
    const { t, devices, authorize } = await hubWithDevices();
    try {
      for (let i = 1; i <= 4; i++) {
        const res = await authorize(devices[0], { pin: '9999' });
        assert.deepEqual([res.status, res.body.error.code], [401, 'PIN_INVALID'], `wrong PIN ${i}`);
      }
      const fifth = await authorize(devices[0], { pin: '9999' });
      assert.deepEqual([fifth.status, fifth.body.error.code], [429, 'PIN_LOCKED']);
      const right = await authorize(devices[0], { pin: STAFF.manager.pin });
      assert.deepEqual([right.status, right.body.error.code], [429, 'PIN_LOCKED'], 'even the right PIN waits');
      assert.ok(right.body.error.details.retry_after_ms > 0);
      assert.equal(
        (await authorize(devices[1], { pin: STAFF.manager.pin })).status,
        200,
        'the lock is this device only',
      );
      t.clock.now += AUTHORIZE_LOCK_MS;
      assert.equal((await authorize(devices[0], { pin: STAFF.manager.pin })).status, 200);
    } finally {
      await t.close();
    }
  });

  it('count wrong PINs in a row only', async () => {
    const { t, devices, authorize } = await hubWithDevices();
    try {
      for (let i = 0; i < 4; i++) await authorize(devices[0], { pin: '9999' });
      assert.equal((await authorize(devices[0], { pin: STAFF.manager.pin })).status, 200);
      for (let i = 0; i < 4; i++) assert.equal((await authorize(devices[0], { pin: '9999' })).status, 401);
    } finally {
      await t.close();
    }
  });
});

describe('control reports pushed with the device alone', () => {
  it('are stored once; an order event beside them is refused for want of a session', async () => {
    const { t, devices } = await hubWithDevices();
    try {
      const [device] = devices;
      const control = report(device, 'exit');
      const order = newOrder();
      const res = await t.push(device, null, [order.events[0], control]);
      assert.equal(res.status, 200);
      assert.deepEqual(res.body.accepted, [control.id]);
      assert.deepEqual(
        res.body.rejected.map((r) => [r.id, r.code]),
        [[order.events[0].id, 'SESSION_REQUIRED']],
      );
      const again = await t.push(device, null, [control]);
      assert.deepEqual(again.body.accepted, [control.id]);
      const stored = (await t.admin('GET', `/events?device_id=${device.device_id}`)).body.events;
      assert.deepEqual(
        stored.map((e) => [e.id, e.type, e.payload.action]),
        [[control.id, 'device.app_control', 'exit']],
      );
      const { reports } = (await t.admin('GET', '/control-reports')).body;
      assert.deepEqual(
        reports.map((r) => [r.event_id, r.action, r.manager_employee_id, r.proven]),
        [[control.id, 'exit', STAFF.manager.id, false]],
      );
    } finally {
      await t.close();
    }
  });

  it('are refused when they are not the device own report', async () => {
    const { t, devices } = await hubWithDevices();
    try {
      const [device, other] = devices;
      const cases = [
        ['another device', { ...report(device), aggregate_id: other.device_id }, 'FORBIDDEN'],
        ['not the system aggregate', { ...report(device), aggregate_type: 'order' }, 'VALIDATION_ERROR'],
        ['an unknown action', report(device, 'minimize'), 'VALIDATION_ERROR'],
      ];
      const res = await t.push(
        device,
        null,
        cases.map(([, e]) => e),
      );
      assert.deepEqual(res.body.accepted, []);
      assert.deepEqual(
        res.body.rejected.map((r) => r.code),
        cases.map(([, , code]) => code),
      );
    } finally {
      await t.close();
    }
  });

  it('name their manager as proven with a live token of this device, once', async () => {
    const { t, devices, authorize } = await hubWithDevices();
    try {
      const [device, other] = devices;
      const token = async (d = device) => (await authorize(d, { pin: STAFF.manager.pin })).body.authorization_token;
      const proven = report(device, 'reload', { authorization_token: await token() });
      const reused = report(device, 'exit', { authorization_token: proven.payload.authorization_token });
      const foreign = report(device, 'exit', { authorization_token: await token(other) });
      const claimed = report(device, 'exit', {
        authorization_token: await token(),
        manager_employee_id: STAFF.waiter.id,
      });
      const forged = report(device, 'exit', { authorization_token: 'made-up' });
      const live = [proven, reused, foreign, claimed, forged];
      assert.deepEqual(
        (await t.push(device, null, live)).body.accepted,
        live.map((e) => e.id),
      );
      const expired = report(device, 'exit', { authorization_token: await token() });
      t.clock.now += AUTHZ_TOKEN_TTL_MS;
      assert.deepEqual((await t.push(device, null, [expired])).body.accepted, [expired.id]);
      const { reports } = (await t.admin('GET', '/control-reports')).body;
      assert.deepEqual(
        reports.map((r) => r.proven),
        [true, false, false, false, false, false],
      );
      const stored = (await t.admin('GET', `/events?device_id=${device.device_id}`)).body.events;
      assert.ok(
        stored.every((e) => !('authorization_token' in e.payload)),
        'the token is not kept with the event',
      );
      assert.equal((await t.request('GET', '/__admin/control-reports')).status, 401);
    } finally {
      await t.close();
    }
  });
});
