import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { ACCESS_TTL_MS, PIN_ATTEMPTS, PIN_PAUSE_MS } from '../src/auth.mjs';
import { AUTHORIZE_ATTEMPTS, TENANT_AUTHORIZE_ATTEMPTS } from '../src/approvals.mjs';
import { STAFF, newOrder, startHub } from '../testkit/hub.mjs';

describe('PIN sign-in and staff sessions', () => {
  let t;
  let device;
  before(async () => {
    t = await startHub();
    device = await t.enroll();
  });
  after(() => t.close());

  const pin = (p, headers = {}, d = device) =>
    t.request('POST', '/auth/pin', { body: { pin: p }, auth: t.deviceAuth(d), headers });
  const refresh = (token, d = device) =>
    t.request('POST', '/auth/refresh', { body: { refresh_token: token }, auth: t.deviceAuth(d) });
  const pushWith = (session) => t.push(device, session, newOrder().events);

  it('opens a session for each person, online-only roles included', async () => {
    for (const person of Object.values(STAFF)) {
      const res = await pin(person.pin);
      assert.equal(res.status, 200);
      assert.equal(res.body.employee.id, person.id);
      assert.equal(res.body.expires_in, ACCESS_TTL_MS / 1000);
      assert.ok(res.body.access_token && res.body.refresh_token);
      assert.equal(typeof res.body.help_default, 'boolean');
    }
  });

  it('answers 401 to a wrong PIN and pauses the device after too many', async () => {
    for (const wrong of ['9999', '12', 'abcd']) {
      const res = await pin(wrong);
      assert.equal(res.status, 401);
      assert.equal(res.body.error.code, 'PIN_INVALID');
    }
    for (let i = 3; i < PIN_ATTEMPTS; i++) await pin('9999');
    const paused = await pin(STAFF.waiter.pin);
    assert.equal(paused.status, 429);
    assert.equal(paused.body.error.code, 'RATE_LIMITED');
    t.clock.now += PIN_PAUSE_MS;
    assert.equal((await pin(STAFF.waiter.pin)).status, 200);
  });

  it('refuses a PIN request that is not JSON with the error shape', async () => {
    const res = await t.request('POST', '/auth/pin', { body: '{"pin":', raw: true, auth: t.deviceAuth(device) });
    assert.equal(res.status, 400);
    assert.deepEqual(Object.keys(res.body.error), ['code', 'message']);
    assert.equal(res.body.error.code, 'VALIDATION_ERROR');
  });

  it('refuses sign-in from a device whose clock is off by more than a minute', async () => {
    assert.equal((await pin(STAFF.waiter.pin, { 'x-clock-offset': '-60000' })).status, 200);
    const res = await pin(STAFF.waiter.pin, { 'x-clock-offset': '60001' });
    assert.equal(res.status, 409);
    assert.equal(res.body.error.code, 'CLOCK_SKEW');
  });

  it('expires the access token, refreshes once, and ends the family on reuse', async () => {
    const first = (await pin(STAFF.waiter.pin)).body;
    assert.equal((await pushWith(first)).status, 200);
    t.clock.now += ACCESS_TTL_MS;
    const expired = await pushWith(first);
    assert.equal(expired.status, 401);
    assert.equal(expired.body.error.code, 'UNAUTHENTICATED');

    const second = await refresh(first.refresh_token);
    assert.equal(second.status, 200);
    assert.equal(second.body.employee.id, STAFF.waiter.id);
    assert.notEqual(second.body.refresh_token, first.refresh_token);
    assert.equal((await pushWith(second.body)).status, 200);

    const reused = await refresh(first.refresh_token);
    assert.equal(reused.status, 401);
    assert.equal(reused.body.error.code, 'REFRESH_REUSED');
    assert.equal((await pushWith(second.body)).status, 401); // the whole family ended
    assert.equal((await refresh(second.body.refresh_token)).body.error.code, 'SESSION_REVOKED');
  });

  it('ends sessions on the admin switch', async () => {
    const session = (await pin(STAFF.manager.pin)).body;
    await t.admin('POST', '/sessions/expire', { employee_id: STAFF.manager.id });
    assert.equal((await pushWith(session)).status, 401);
  });

  it('answers DEVICE_REVOKED once the device is revoked', async () => {
    const other = await t.enroll();
    const session = (await pin(STAFF.waiter.pin, {}, other)).body;
    await t.admin('POST', `/devices/${other.device_id}/revoke`);
    const signIn = await pin(STAFF.waiter.pin, {}, other);
    assert.equal(signIn.status, 403);
    assert.equal(signIn.body.error.code, 'DEVICE_REVOKED');
    const renew = await refresh(session.refresh_token, other);
    assert.equal(renew.status, 401);
    assert.equal(renew.body.error.code, 'DEVICE_REVOKED');
    const pushed = await t.push(other, session, newOrder().events);
    assert.equal(pushed.status, 403);
    assert.equal(pushed.body.error.code, 'DEVICE_REVOKED');
    const snap = await t.request('GET', '/sync/snapshot?scope=pos', { auth: t.deviceAuth(other) });
    assert.equal(snap.body.error.code, 'DEVICE_REVOKED');
  });

  it('keeps no PIN and no token in its state', async () => {
    const session = (await pin(STAFF.host.pin)).body;
    const text = JSON.stringify(t.hub.state);
    assert.ok(!text.includes(session.access_token) && !text.includes(session.refresh_token));
    assert.ok(!text.includes(device.device_token));
    assert.ok(!/"pin":/.test(text));
  });
});

describe('wrong PINs sent at once meet the limit like wrong PINs in a row', () => {
  let t;
  let device;
  let session;
  before(async () => {
    t = await startHub();
    device = await t.enroll();
    session = await t.signIn(device);
  });
  after(() => t.close());

  const cases = [
    {
      name: 'sign-in',
      limit: PIN_ATTEMPTS,
      codes: ['PIN_INVALID', 'RATE_LIMITED'],
      send: (pin) => t.request('POST', '/auth/pin', { body: { pin }, auth: t.deviceAuth(device) }),
    },
    {
      name: 'a manager’s approval',
      limit: AUTHORIZE_ATTEMPTS,
      codes: ['PIN_INVALID', 'PIN_LOCKED'],
      send: (pin) =>
        t.request('POST', '/auth/authorize', {
          body: { permission: 'order.void_line_post', pin, scope: { aggregate_id: 'o1', line_id: 'l1' } },
          auth: `Bearer ${session.access_token}`,
        }),
    },
  ];
  for (const { name, limit, codes, send } of cases) {
    it(name, async () => {
      const guesses = await Promise.all(Array.from({ length: 6 * limit }, (_, i) => send(String(9000 + i))));
      const counted = (code) => guesses.filter((r) => r.body.error?.code === code).length;
      // The last guess that was checked pauses the device; every other one beyond the limit is never checked.
      assert.equal(counted(codes[0]) + counted(codes[1]), 6 * limit);
      assert.ok(counted(codes[0]) <= limit && counted(codes[0]) >= limit - 1, `${counted(codes[0])} checked`);
      const right = await send(STAFF.manager.pin);
      assert.equal(right.status, 429, right.text);
      assert.equal(right.body.error.code, codes[1]);
    });
  }
});

describe('wrong approval PINs from several tablets in turn lock approvals everywhere', () => {
  let t;
  before(async () => (t = await startHub()));
  after(() => t.close());

  it('until the owner lifts the block', async () => {
    const tablets = [];
    for (let i = 0; i < TENANT_AUTHORIZE_ATTEMPTS / AUTHORIZE_ATTEMPTS + 1; i++) {
      const device = await t.enroll();
      tablets.push({ device, session: await t.signIn(device) });
    }
    const ask = ({ session }, pin) =>
      t.request('POST', '/auth/authorize', {
        body: { permission: 'order.void_line_post', pin, scope: { aggregate_id: 'o1', line_id: 'l1' } },
        auth: `Bearer ${session.access_token}`,
      });
    const codes = [];
    for (const tablet of tablets.slice(0, -1)) {
      for (let i = 0; i < AUTHORIZE_ATTEMPTS; i++) codes.push((await ask(tablet, '9999')).body.error.code);
    }
    assert.deepEqual(codes.slice(0, AUTHORIZE_ATTEMPTS), [
      ...Array(AUTHORIZE_ATTEMPTS - 1).fill('PIN_INVALID'),
      'PIN_LOCKED',
    ]);
    assert.equal(codes.at(-1), 'PIN_TENANT_LOCKED');

    const fresh = tablets[tablets.length - 1];
    const refused = await ask(fresh, STAFF.manager.pin);
    assert.equal(refused.status, 429);
    assert.equal(refused.body.error.code, 'PIN_TENANT_LOCKED');
    assert.equal((await t.admin('POST', '/pin-lock/lift')).status, 200);
    assert.equal((await ask(fresh, STAFF.manager.pin)).status, 200);
  });
});
