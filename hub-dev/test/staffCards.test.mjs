import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { slowPinHash } from '../src/auth.mjs';
import { CARD_ATTEMPTS, CARD_LIMIT, CARD_PAUSE_MS, cardDigest } from '../src/staffCards.mjs';
import { STAFF, linkedHub } from '../testkit/hub.mjs';

const OWNER = { id: randomUUID(), pin: '9090' };

// Cards bound by a manager (and the owner for privileged people), used to
// sign in and to approve, revoked, limited, and counted like PINs.
describe('staff cards', () => {
  let t;
  let device;
  let manager;
  let owner;
  before(async () => {
    ({ t, device } = await linkedHub());
    t.hub.state.staff.push({
      id: OWNER.id,
      full_name: 'Egasi',
      role: 'owner',
      is_server: false,
      offlinePin: false,
      pinHash: null,
      pinSlow: await slowPinHash(OWNER.pin),
    });
    manager = await t.signIn(device, STAFF.manager.pin);
    owner = await t.signIn(device, OWNER.pin);
  });
  after(() => t.close());

  const as = (session, body) => ({ auth: `Bearer ${session.access_token}`, ...(body ? { body } : {}) });
  const bind = (session, employeeId, label) =>
    t.request('POST', '/staff-cards', as(session, { employee_id: employeeId, ...(label ? { label } : {}) }));
  const digestOf = (issued) => cardDigest(t.hub.state.keys.cardKey, issued.token);
  const tap = (digest) => t.request('POST', '/auth/card', { body: { digest }, auth: t.deviceAuth(device) });
  const employeeRow = async (id) => {
    const res = await t.request('GET', '/sync/snapshot?scope=pos', { auth: t.deviceAuth(device) });
    return res.body.employees.find((e) => e.id === id);
  };
  const revoke = (session, id, status = 'revoked') =>
    t.request('POST', `/staff-cards/${id}/revoke`, as(session, { status }));

  it('binds a card to a waiter: the token once, the card listed, its verifier in the snapshot', async () => {
    const res = await bind(manager, STAFF.waiter.id, 'Koʻk karta');
    assert.equal(res.status, 200, res.text);
    assert.match(res.body.token, /^[0-9a-f]{32}$/);
    assert.deepEqual(
      [res.body.employee_id, res.body.employee_name, res.body.label, res.body.status, res.body.last_used_at],
      [STAFF.waiter.id, 'Jasur Toshmatov', 'Koʻk karta', 'active', null],
    );
    const list = await t.request('GET', `/staff-cards?employee_id=${STAFF.waiter.id}`, as(manager));
    assert.deepEqual(
      list.body.cards.map((c) => [c.id, 'token' in c]),
      [[res.body.id, false]],
    );
    const verifier = t.hub.core.call('cardVerifier', [digestOf(res.body)]);
    assert.deepEqual((await employeeRow(STAFF.waiter.id)).card_verifiers, [verifier]);
    assert.ok(!JSON.stringify(t.hub.state).includes(res.body.token), 'the token is never kept');
    assert.ok(!JSON.stringify(t.hub.state).includes(digestOf(res.body)), 'nor the digest');
  });

  it('signs the card’s holder in, and stops once the card is revoked', async () => {
    const issued = (await bind(manager, STAFF.secondWaiter.id)).body;
    const signedIn = await tap(digestOf(issued).toUpperCase());
    assert.equal(signedIn.status, 200, signedIn.text);
    assert.equal(signedIn.body.employee.id, STAFF.secondWaiter.id);
    const listed = await t.request('GET', `/staff-cards?employee_id=${STAFF.secondWaiter.id}`, as(manager));
    assert.ok(listed.body.cards[0].last_used_at);

    assert.equal((await revoke(manager, issued.id, 'lost')).body.status, 'lost');
    const refused = await tap(digestOf(issued));
    assert.deepEqual([refused.status, refused.body.error.code], [401, 'CARD_INVALID']);
    assert.deepEqual((await employeeRow(STAFF.secondWaiter.id)).card_verifiers, []);
  });

  for (const [what, who, employee, status, code] of /** @type {[string, string, string, number, string][]} */ ([
    ['a waiter may not bind cards', 'waiter', STAFF.host.id, 403, 'FORBIDDEN'],
    ['a manager may not bind a manager’s card', 'manager', STAFF.manager.id, 403, 'OWNER_REQUIRED'],
    ['nobody binds a card to someone unknown', 'manager', randomUUID(), 404, 'NOT_FOUND'],
  ])) {
    it(what, async () => {
      const session = who === 'waiter' ? await t.signIn(device, STAFF.waiter.pin) : manager;
      const res = await bind(session, employee);
      assert.deepEqual([res.status, res.body.error.code], [status, code]);
    });
  }

  it('lets the owner bind a manager’s card, kept out of the snapshot, and approve with it', async () => {
    const issued = await bind(owner, STAFF.manager.id);
    assert.equal(issued.status, 200, issued.text);
    assert.deepEqual((await employeeRow(STAFF.manager.id)).card_verifiers, []);
    const waiter = await t.signIn(device, STAFF.waiter.pin);
    const authorize = (digest) =>
      t.request(
        'POST',
        '/auth/authorize',
        as(waiter, { permission: 'order.discount_check', digest, scope: { aggregate_id: randomUUID() } }),
      );
    const granted = await authorize(digestOf(issued.body));
    assert.equal(granted.status, 200, granted.text);
    assert.equal(granted.body.authorized_by, STAFF.manager.id);

    const waiterCard = (await bind(manager, STAFF.host.id)).body;
    assert.equal((await authorize(digestOf(waiterCard))).status, 403);
    const unknown = await authorize('f'.repeat(64));
    assert.deepEqual([unknown.status, unknown.body.error.code], [401, 'CARD_INVALID']);
  });

  it(`refuses a ${CARD_LIMIT + 1}th active card`, async () => {
    const employee = STAFF.cashier.id;
    for (let i = 0; i < CARD_LIMIT; i += 1) assert.equal((await bind(manager, employee)).status, 200);
    const over = await bind(manager, employee);
    assert.deepEqual([over.status, over.body.error.code], [409, 'CARD_LIMIT']);
    const first = (await t.request('GET', `/staff-cards?employee_id=${employee}`, as(manager))).body.cards[0];
    await revoke(manager, first.id);
    assert.equal((await bind(manager, employee)).status, 200);
  });

  it('pauses a device after too many unknown cards, counting guesses sent at once', async () => {
    const other = await t.enroll();
    const tapOn = (digest) => t.request('POST', '/auth/card', { body: { digest }, auth: t.deviceAuth(other) });
    const good = digestOf((await bind(manager, STAFF.host.id)).body);
    const guesses = await Promise.all(
      Array.from({ length: CARD_ATTEMPTS + 3 }, (_, i) => tapOn(i.toString(16).padStart(64, '0'))),
    );
    assert.deepEqual(
      guesses.map((r) => r.status).sort(),
      [...Array(CARD_ATTEMPTS).fill(401), ...Array(3).fill(429)].sort(),
    );
    const locked = await tapOn(good);
    assert.deepEqual([locked.status, locked.body.error.code], [429, 'CARD_LOCKED']);
    assert.equal((await tap(good)).status, 200, 'other devices are not paused');
    t.clock.now += CARD_PAUSE_MS + 1;
    assert.equal((await tapOn(good)).status, 200);
  });
});
