import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { STAFF, linkedHub } from '../testkit/hub.mjs';

// Clocking in and out with one's own session, at the time the punch was
// pressed, once per punch id.
describe('attendance', () => {
  let t;
  let device;
  let waiter;
  before(async () => {
    ({ t, device, session: waiter } = await linkedHub());
  });
  after(() => t.close());

  const punch = (session, body) =>
    t.request('POST', '/attendance/clock', { auth: `Bearer ${session.access_token}`, body });
  const iso = (msAgo) => new Date(t.clock.now - msAgo).toISOString();
  const day = (ms) => new Date(ms).toISOString().slice(0, 10);

  it('records the pressed time, answers a repeated punch with its record, and closes the day', async () => {
    const id = randomUUID();
    const first = await punch(waiter, { id, action: 'in', occurred_at: iso(20 * 60_000) });
    assert.equal(first.status, 200);
    assert.deepEqual(first.body.punch, {
      employee_id: STAFF.waiter.id,
      clock_in_at: iso(20 * 60_000),
      clock_out_at: null,
      worked_minutes: 20,
    });
    assert.deepEqual((await punch(waiter, { id, action: 'in', occurred_at: iso(0) })).body, first.body);
    const twice = await punch(waiter, { id: randomUUID(), action: 'in', occurred_at: iso(0) });
    assert.deepEqual([twice.status, twice.body.error.code], [409, 'ALREADY_CLOCKED_IN']);

    const out = await punch(waiter, { id: randomUUID(), action: 'out', occurred_at: iso(0) });
    assert.equal(out.body.punch.clock_out_at, iso(0));
    const window = `from=${day(t.clock.now - 86_400_000)}&to=${day(t.clock.now + 86_400_000)}`;
    const listed = await t.request('GET', `/attendance?${window}&employee_id=${STAFF.waiter.id}`, {
      auth: `Bearer ${waiter.access_token}`,
    });
    assert.deepEqual(
      listed.body.punches.map((p) => [p.clock_in_at, p.clock_out_at, p.worked_minutes]),
      [[iso(20 * 60_000), iso(0), 20]],
    );
    const others = await t.request('GET', `/attendance?${window}&employee_id=${STAFF.manager.id}`, {
      auth: `Bearer ${waiter.access_token}`,
    });
    assert.equal(others.status, 403);
  });

  for (const [what, body, status, code] of /** @type {[string, any, number, string][]} */ ([
    ['a punch older than 48 hours', { action: 'in', occurred_at: 'late' }, 422, 'PUNCH_TOO_LATE'],
    ['no action', { occurred_at: 'now' }, 400, 'VALIDATION_ERROR'],
    ['a time that is not one', { action: 'in', occurred_at: 'yesterday' }, 400, 'VALIDATION_ERROR'],
    ['clocking out while out', { action: 'out', occurred_at: 'now' }, 409, 'NOT_CLOCKED_IN'],
  ])) {
    it(`refuses ${what}`, async () => {
      const manager = await t.signIn(device, STAFF.manager.pin);
      const when = { late: iso(49 * 3_600_000), now: iso(0) }[body.occurred_at] ?? body.occurred_at;
      const res = await punch(manager, { id: randomUUID(), ...body, occurred_at: when });
      assert.deepEqual([res.status, res.body.error.code], [status, code]);
    });
  }
});
