import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  CODE_TTL_MS,
  FINISHED_REQUESTS_KEPT,
  REQUEST_TTL_MS,
  cancelEnrollment,
  isLocalAddress,
  pollEnrollment,
  requestEnrollment,
} from '../src/enrollment.mjs';
import { publicKey, startHub } from '../testkit/hub.mjs';

const DEVICE = { form_factor: 'tablet', platform: 'windows', app_version: '0.3.15', name: 'POS · tablet' };

describe('enrollment by code', () => {
  let t;
  before(async () => (t = await startHub()));
  after(() => t.close());

  const enrollWith = (code, extra = {}) =>
    t.request('POST', '/devices/enroll', {
      body: { enrollment_code: code, public_key: publicKey(), ...DEVICE, ...extra },
    });

  it('links a device once per code, with its keys and terminal code', async () => {
    const { body: code } = await t.admin('POST', '/enrollment-codes');
    const res = await enrollWith(`  ${code.code.toLowerCase()} `);
    assert.equal(res.status, 200);
    const a = res.body;
    assert.equal(a.tenant_id, t.hub.state.tenantId);
    assert.equal(a.location_id, t.hub.state.location.id);
    assert.equal(a.offline_pin_allowed, true);
    assert.equal(a.pin_key, t.hub.state.keys.pinKey);
    assert.ok(a.card_key && a.pwd_key);
    assert.match(a.device_code, /^T\d\d$/);
    assert.ok(a.device_token.length >= 40);
    // the hub keeps only a digest of the token
    assert.ok(!JSON.stringify(t.hub.state).includes(a.device_token));

    const again = await enrollWith(code.code);
    assert.equal(again.status, 400);
    assert.equal(again.body.error.code, 'ENROLLMENT_CODE_INVALID');
  });

  it('gives each device its own terminal code', async () => {
    const one = await t.enroll();
    const two = await t.enroll();
    assert.notEqual(one.device_code, two.device_code);
  });

  it('refuses an expired code', async () => {
    const { body: code } = await t.admin('POST', '/enrollment-codes');
    t.clock.now += CODE_TTL_MS;
    const res = await enrollWith(code.code);
    assert.equal(res.status, 400);
    assert.equal(res.body.error.code, 'ENROLLMENT_CODE_INVALID');
    // The kept state does not grow with old codes: a new code drops them.
    await t.admin('POST', '/enrollment-codes');
    assert.equal(t.hub.state.codes.length, 1);
  });

  for (const [name, extra, field] of [
    ['a key that is not P-256', { public_key: Buffer.from('not a key').toString('base64') }, 'public_key'],
    ['an unknown form factor', { form_factor: 'watch' }, 'form_factor'],
    ['a missing code', { enrollment_code: undefined }, 'enrollment_code'],
  ]) {
    it(`answers VALIDATION_ERROR for ${name}`, async () => {
      const { body: code } = await t.admin('POST', '/enrollment-codes');
      const res = await enrollWith(code.code, extra);
      assert.equal(res.status, 400);
      assert.equal(res.body.error.code, 'VALIDATION_ERROR');
      assert.equal(res.body.error.details.field, field);
    });
  }
});

describe('enrollment by request', () => {
  let t;
  before(async () => (t = await startHub()));
  after(() => t.close());

  const send = () => t.request('POST', '/devices/enroll-request', { body: { device_type: 'pos', ...DEVICE } });
  const poll = (ticket, token = ticket.poll_token) =>
    t.request(
      'GET',
      `/devices/enroll-request/${encodeURIComponent(ticket.request_id)}?poll_token=${encodeURIComponent(token)}`,
    );

  it('waits for the owner, hands the token out exactly once, without PIN keys', async () => {
    const { status, body: ticket } = await send();
    assert.equal(status, 200);
    assert.equal(ticket.expires_in, REQUEST_TTL_MS / 1000);
    assert.match(ticket.pairing_code, /^\d{6}$/);
    assert.deepEqual((await poll(ticket)).body, { status: 'pending' });

    const wrong = await t.admin('POST', `/enroll-requests/${ticket.request_id}/approve`, { pairing_code: '000000x' });
    assert.equal(wrong.body.error.code, 'VALIDATION_ERROR');
    const ok = await t.admin('POST', `/enroll-requests/${ticket.request_id}/approve`, {
      pairing_code: ticket.pairing_code,
    });
    assert.equal(ok.body.status, 'approved');

    const approved = (await poll(ticket)).body;
    assert.equal(approved.status, 'approved');
    assert.equal(approved.offline_pin_allowed, false);
    assert.equal(approved.pin_key, undefined);
    assert.equal(approved.card_key, undefined);
    assert.deepEqual((await poll(ticket)).body, { status: 'delivered' });

    const snap = await t.request('GET', '/sync/snapshot?scope=pos', { auth: `Device ${approved.device_token}` });
    assert.equal(snap.status, 200);
    assert.equal(snap.body.pin_key, undefined);
  });

  it('answers 404 to a wrong poll token and to an unknown request', async () => {
    const { body: ticket } = await send();
    assert.equal((await poll(ticket, 'guess')).status, 404);
    assert.equal((await poll({ ...ticket, request_id: 'nope' })).body.error.code, 'NOT_FOUND');
  });

  it('ends as rejected, cancelled or expired', async () => {
    const rejected = (await send()).body;
    await t.admin('POST', `/enroll-requests/${rejected.request_id}/reject`);
    assert.equal((await poll(rejected)).body.status, 'rejected');

    const cancelled = (await send()).body;
    const del = await t.request(
      'DELETE',
      `/devices/enroll-request/${cancelled.request_id}?poll_token=${encodeURIComponent(cancelled.poll_token)}`,
    );
    assert.equal(del.body.status, 'cancelled');
    assert.equal((await poll(cancelled)).body.status, 'cancelled');

    const expired = (await send()).body;
    t.clock.now += REQUEST_TTL_MS;
    assert.equal((await poll(expired)).body.status, 'expired');
    const late = await t.admin('POST', `/enroll-requests/${expired.request_id}/approve`, {
      pairing_code: expired.pairing_code,
    });
    assert.equal(late.body.error.code, 'INVALID_TRANSITION');
  });

  it('lists requests for the admin', async () => {
    const ticket = (await send()).body;
    const { body } = await t.admin('GET', '/enroll-requests');
    const row = body.requests.find((r) => r.request_id === ticket.request_id);
    assert.equal(row.pairing_code, ticket.pairing_code);
    assert.equal(row.status, 'pending');
  });

  it('keeps a bounded number of finished requests, never one whose token is uncollected', () => {
    const approved = { id: 'a', status: 'approved', expiresAt: 0 };
    const state = { requests: [approved] };
    const tickets = [];
    for (let i = 0; i < FINISHED_REQUESTS_KEPT * 5; i++) {
      const ticket = requestEnrollment(state, { device_type: 'pos', ...DEVICE }, '127.0.0.1', t.clock.now);
      cancelEnrollment(state, ticket.request_id, ticket.poll_token);
      tickets.push(ticket);
    }
    assert.ok(state.requests.length <= FINISHED_REQUESTS_KEPT + 2, String(state.requests.length));
    assert.ok(state.requests.includes(approved));
    const last = tickets[tickets.length - 1];
    assert.equal(pollEnrollment(state, last.request_id, last.poll_token, t.clock.now).status, 'cancelled');
  });

  it('accepts requests only from the restaurant network', () => {
    for (const a of ['127.0.0.1', '::1', '::ffff:192.168.1.20', '10.0.0.5', '172.20.1.1', 'fd00::1'])
      assert.ok(isLocalAddress(a), a);
    for (const a of ['8.8.8.8', '172.32.0.1', '::ffff:1.2.3.4', '2001:db8::1', undefined])
      assert.ok(!isLocalAddress(a), String(a));
    const state = t.hub.state;
    assert.throws(
      () => requestEnrollment(state, { device_type: 'pos', ...DEVICE }, '8.8.8.8', t.clock.now),
      (/** @type {any} */ e) => e.status === 403 && e.code === 'ENROLL_CODE_REQUIRED',
    );
  });
});
