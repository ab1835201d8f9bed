import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { AUTHZ_TOKEN_TTL_MS } from '../src/approvals.mjs';
import { REQUEST_TTL_MS, REQUESTS_WAITING_MAX } from '../src/remoteApprovals.mjs';
import { STAFF, event, newOrder, startHub } from '../testkit/hub.mjs';

// A hub with two linked devices, the waiter signed in on the first.
async function approvalHub() {
  const t = await startHub();
  const devices = [await t.enroll(), await t.enroll()];
  const waiter = await t.signIn(devices[0]);
  return { t, devices, waiter };
}

const bearer = (session) => `Bearer ${session.access_token}`;

// An order with one line already sent to the kitchen.
async function sentOrder(t, device, session) {
  const order = newOrder();
  const fired = event('order.fired', 'order', order.orderId, { line_ids: [order.lineId] });
  const res = await t.push(device, session, [...order.events, fired]);
  assert.deepEqual(res.body.rejected, []);
  return order;
}

const voidOf = (order, lineId = order.lineId, extra = {}) =>
  event('order.line_voided', 'order', order.orderId, {
    line_id: lineId,
    stage: 'post_send',
    reason: 'reasonQualityIssue',
    ...extra,
  });

describe("the hub judges approval-bound events by the actor's level and the event's token", () => {
  let t;
  let devices;
  let waiter;
  before(async () => ({ t, devices, waiter } = await approvalHub()));
  after(() => t?.close());

  const token = async (permission, scope, { pin = STAFF.manager.pin, session = waiter } = {}) => {
    const res = await t.request('POST', '/auth/authorize', {
      body: { permission, pin, scope },
      auth: bearer(session),
    });
    assert.equal(res.status, 200, res.text);
    return res.body.authorization_token;
  };
  const pushOne = async (e, device = devices[0], session = waiter) => {
    const res = await t.push(device, session, [e]);
    assert.equal(res.status, 200, res.text);
    return res.body;
  };

  it("accepts a waiter's void after sending once with a manager's token, and records the manager", async () => {
    const order = await sentOrder(t, devices[0], waiter);
    const forged = await pushOne(voidOf(order));
    assert.equal(forged.rejected[0].code, 'PIN_REQUIRED');
    assert.deepEqual(forged.rejected[0].details, { permission: 'order.void_line_post' });

    const tok = await token('order.void_line_post', { aggregate_id: order.orderId, line_id: order.lineId });
    const approved = voidOf(order, order.lineId, { authorization_token: tok });
    assert.deepEqual((await pushOne(approved)).accepted, [approved.id]);
    const stored = t.hub.state.events.find((e) => e.id === approved.id);
    assert.equal(stored.payload.authorized_by, STAFF.manager.id);
    assert.equal(stored.employee_id, STAFF.waiter.id);
    assert.equal('authorization_token' in stored.payload, false, 'the token is never stored');
    assert.ok(!JSON.stringify(t.hub.state).includes(tok), 'nor kept anywhere in the clear');

    // The same delivery again is the same acceptance; the token on a new event is spent.
    assert.deepEqual((await pushOne(approved)).accepted, [approved.id]);
    const again = await pushOne(voidOf(order, order.lineId, { authorization_token: tok }));
    assert.equal(again.rejected[0].code, 'AUTHZ_USED');
  });

  it('refuses tokens that are unknown, expired, for another permission, device or scope', async () => {
    const second = await t.signIn(devices[1]);
    const order = await sentOrder(t, devices[0], waiter);
    const scope = { aggregate_id: order.orderId, line_id: order.lineId };
    /** @type {[string, () => Promise<string>][]} */
    const cases = [
      ['AUTHZ_INVALID', async () => 'not-a-token'],
      ['AUTHZ_INVALID', () => token('order.comp', scope)],
      ['AUTHZ_INVALID', () => token('order.void_line_post', scope, { session: second })],
      ['AUTHZ_SCOPE', () => token('order.void_line_post', { aggregate_id: order.orderId, line_id: randomUUID() })],
      ['AUTHZ_SCOPE', () => token('order.void_line_post', { aggregate_id: order.orderId })],
      [
        'AUTHZ_EXPIRED',
        async () => {
          const tok = await token('order.void_line_post', scope);
          t.clock.now += AUTHZ_TOKEN_TTL_MS;
          return tok;
        },
      ],
    ];
    for (const [code, tokenFor] of cases) {
      const res = await pushOne(voidOf(order, order.lineId, { authorization_token: await tokenFor() }));
      assert.equal(res.rejected[0]?.code, code, `${code}: ${JSON.stringify(res)}`);
    }
    const stillLive = t.hub.book.orders[order.orderId].lines.find((l) => l.lineId === order.lineId);
    assert.equal(stillLive.status, 'sent', 'nothing refused reached the order');
  });

  it("lets a manager's token raise a denied role; without it the action is FORBIDDEN", async () => {
    const order = await sentOrder(t, devices[0], waiter);
    const cancel = (extra = {}) =>
      event('order.cancelled', 'order', order.orderId, { reason: 'reasonGuestLeft', ...extra });
    const refused = await pushOne(cancel());
    assert.deepEqual(
      [refused.rejected[0].code, refused.rejected[0].details],
      ['FORBIDDEN', { permission: 'order.cancel' }],
    );
    const tok = await token('order.cancel', { aggregate_id: order.orderId });
    const approved = cancel({ authorization_token: tok });
    assert.deepEqual((await pushOne(approved)).accepted, [approved.id]);
  });

  it("accepts a discount up to the approved value, and a manager's own void without a token", async () => {
    const order = await sentOrder(t, devices[0], waiter);
    const discount = (value_bp, tok) =>
      event('order.discounted', 'order', order.orderId, {
        type: 'percent',
        value_bp,
        check_id: order.checkId,
        authorization_token: tok,
      });
    const approvedTen = () =>
      token('order.discount_check', { aggregate_id: order.orderId, kind: 'percent', value: 1000 });
    assert.equal((await pushOne(discount(1500, await approvedTen()))).rejected[0].code, 'AUTHZ_SCOPE');
    const lower = discount(500, await approvedTen());
    assert.deepEqual((await pushOne(lower)).accepted, [lower.id]);

    const manager = await t.signIn(devices[0], STAFF.manager.pin);
    const own = voidOf(order, order.lineId, { authorized_by: STAFF.manager.id });
    own.employee_id = STAFF.manager.id;
    assert.deepEqual((await pushOne(own, devices[0], manager)).accepted, [own.id]);
  });
});

describe("remote approval requests, decided on the approver's phone", () => {
  let t;
  let devices;
  let waiter;
  before(async () => ({ t, devices, waiter } = await approvalHub()));
  after(() => t?.close());

  const file = (body, session = waiter) =>
    t.request('POST', '/auth/authorize-requests', { body, auth: bearer(session) });
  const path = (id) => `/auth/authorize-requests/${encodeURIComponent(id)}`;
  const read = (id, session = waiter) => t.request('GET', path(id), { auth: bearer(session) });
  const claim = (id) => t.request('POST', `${path(id)}/claim`, { body: {}, auth: bearer(waiter) });
  const decide = (id, decision, body = { approver_id: STAFF.manager.id }) =>
    t.admin('POST', `/authorize-requests/${id}/${decision}`, body);
  const request = (scope = { aggregate_id: randomUUID() }, extra = {}) => ({
    id: randomUUID(),
    permission: 'order.void_line_post',
    scope,
    ...extra,
  });

  it('gives the token once after approval, and it raises the event like a PIN would', async () => {
    const order = await sentOrder(t, devices[0], waiter);
    const asked = request({ aggregate_id: order.orderId, line_id: order.lineId });
    const filed = await file(asked);
    assert.equal(filed.status, 200, filed.text);
    assert.equal(filed.body.request.status, 'pending');
    assert.equal(filed.body.request.expires_at, new Date(t.clock.now + REQUEST_TTL_MS).toISOString());
    assert.equal((await claim(asked.id)).body.error.code, 'REQUEST_NOT_APPROVED');

    assert.equal((await decide(asked.id, 'approve')).status, 200);
    const seen = (await read(asked.id)).body.request;
    assert.equal(seen.status, 'approved');
    assert.equal(seen.decided_by_name, 'Dilnoza Karimova');
    const claimed = await claim(asked.id);
    assert.equal(claimed.status, 200);
    assert.equal(claimed.body.authorized_by, STAFF.manager.id);
    assert.equal((await claim(asked.id)).body.error.code, 'ALREADY_CLAIMED');

    const voided = voidOf(order, order.lineId, { authorization_token: claimed.body.authorization_token });
    assert.deepEqual((await t.push(devices[0], waiter, [voided])).body.accepted, [voided.id]);
  });

  it('ends as expired, rejected or cancelled, and is seen only by its own device', async () => {
    const late = request();
    await file(late);
    await decide(late.id, 'approve');
    t.clock.now += REQUEST_TTL_MS;
    assert.equal((await claim(late.id)).body.error.code, 'REQUEST_EXPIRED');
    const unanswered = request();
    await file(unanswered);
    t.clock.now += REQUEST_TTL_MS;
    assert.equal((await read(unanswered.id)).body.request.status, 'expired');

    const declined = request();
    await file(declined);
    await decide(declined.id, 'reject', { approver_id: STAFF.manager.id, reason: 'Mehmon rozi emas' });
    assert.deepEqual(
      (({ status, reject_reason }) => ({ status, reject_reason }))((await read(declined.id)).body.request),
      { status: 'rejected', reject_reason: 'Mehmon rozi emas' },
    );

    const withdrawn = request();
    await file(withdrawn);
    const deleted = await t.request('DELETE', path(withdrawn.id), { auth: bearer(waiter) });
    assert.equal(deleted.body.request.status, 'cancelled');
    assert.equal((await decide(withdrawn.id, 'approve')).body.error.code, 'REQUEST_DECIDED');

    const other = await t.signIn(devices[1]);
    assert.equal((await read(withdrawn.id, other)).status, 404);
    const mine = request();
    await file(mine);
    const waiterApproving = await decide(mine.id, 'approve', { approver_id: STAFF.waiter.id });
    assert.deepEqual([waiterApproving.status, waiterApproving.body.error.code], [403, 'FORBIDDEN']);
    assert.equal((await decide(randomUUID(), 'approve')).status, 404);
  });

  it('refuses a request the actor does not need and more than five waiting', async () => {
    const manager = await t.signIn(devices[1], STAFF.manager.pin);
    const notNeeded = await file(request(), manager);
    assert.deepEqual([notNeeded.status, notNeeded.body.error.code], [409, 'APPROVAL_NOT_REQUIRED']);

    const fresh = await startHub();
    try {
      const device = await fresh.enroll();
      const session = await fresh.signIn(device);
      const ask = () => fresh.request('POST', '/auth/authorize-requests', { body: request(), auth: bearer(session) });
      for (let i = 0; i < REQUESTS_WAITING_MAX; i++) assert.equal((await ask()).status, 200);
      const sixth = await ask();
      assert.deepEqual([sixth.status, sixth.body.error.code], [409, 'REQUEST_PENDING_LIMIT']);
    } finally {
      fresh.close();
    }
  });

  it('cuts a stop-list note to 200 characters and writes other summaries itself', async () => {
    const long = 'a'.repeat(250);
    const stop = await file(
      request({ aggregate_id: randomUUID(), kind: 'stop' }, { context: { requester_note: long } }),
    );
    assert.equal(stop.body.request.summary, `${'a'.repeat(199)}…`);
    const voiding = await file(request(undefined, { context: { requester_note: 'ignored' } }));
    assert.equal(voiding.body.request.summary, 'order.void_line_post');
    const bad = await file(request({ aggregate_id: randomUUID(), kind: 'half' }));
    assert.deepEqual([bad.status, bad.body.error.code], [400, 'VALIDATION_ERROR']);
  });
});
