import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { STAFF, linkedHub } from '../testkit/hub.mjs';
import { locationListener } from '../testkit/realtime.mjs';

// Tables marked as needing cleaning and cleaned by hand, with the person's own
// session: the row changes, the delta carries it, the terminals get a message.
describe('table cleaning state', () => {
  let t;
  let device;
  let waiter;
  let manager;
  let host;
  let tables;
  before(async () => {
    ({ t, device, session: waiter } = await linkedHub());
    manager = await t.signIn(device, STAFF.manager.pin);
    host = await t.signIn(device, STAFF.host.pin);
    tables = t.hub.state.sections.tables.map((row) => row.id);
  });
  after(() => t.close());

  const mark = (session, table, body) =>
    t.request('PATCH', `/tables/${encodeURIComponent(table)}/state`, {
      body,
      auth: session ? `Bearer ${session.access_token}` : t.deviceAuth(device),
    });
  const dirtySince = (table) => t.hub.state.sections.tables.find((row) => row.id === table).dirty_since ?? null;

  it('marks a table dirty and clean again, with a realtime message and the row in the delta', async () => {
    const socket = await locationListener(t.url, device);
    try {
      const messages = [];
      const two = new Promise((resolve) => socket.on('event', (m) => messages.push(m) === 2 && resolve(undefined)));
      const version = t.hub.state.version;
      const since = new Date(t.clock.now).toISOString();

      const dirty = await mark(manager, tables[0], { dirty: true });
      assert.deepEqual([dirty.status, dirty.body], [200, { table_id: tables[0], dirty_since: since }]);
      t.clock.now += 60_000;
      const still = await mark(manager, tables[0], { dirty: true });
      assert.equal(still.body.dirty_since, since, 'marking a dirty table again keeps its time');
      const delta = await t.request('GET', `/sync/delta?since=${version}`, { auth: t.deviceAuth(device) });
      assert.equal(delta.body.sections.tables.find((row) => row.id === tables[0]).dirty_since, since);

      const clean = await mark(waiter, tables[0], { dirty: false });
      assert.deepEqual([clean.status, clean.body], [200, { table_id: tables[0], dirty_since: null }]);
      assert.equal(dirtySince(tables[0]), null);
      await two;
      assert.deepEqual(messages, [
        { type: 'table.dirty_changed', seq: null, payload: { table_id: tables[0], dirty_since: since } },
        { type: 'table.dirty_changed', seq: null, payload: { table_id: tables[0], dirty_since: null } },
      ]);
    } finally {
      socket.close();
    }
  });

  for (const [what, session, body, status, code] of /** @type {[string, () => any, any, number, string][]} */ ([
    ['a waiter marking a table dirty', () => waiter, { dirty: true }, 403, 'FORBIDDEN'],
    ['a host cleaning a table', () => host, { dirty: false }, 403, 'FORBIDDEN'],
    ['a device without a staff session', () => null, { dirty: false }, 401, 'UNAUTHENTICATED'],
    ['a body without dirty', () => manager, {}, 400, 'VALIDATION_ERROR'],
    ['dirty that is not true or false', () => manager, { dirty: 'yes' }, 400, 'VALIDATION_ERROR'],
  ])) {
    it(`refuses ${what} and leaves the table as it was`, async () => {
      const res = await mark(session(), tables[1], body);
      assert.deepEqual([res.status, res.body.error.code], [status, code]);
      assert.equal(dirtySince(tables[1]), null);
    });
  }

  it('answers an unknown table with NOT_FOUND', async () => {
    const res = await mark(manager, 'no-such-table', { dirty: false });
    assert.deepEqual([res.status, res.body.error.code], [404, 'NOT_FOUND']);
  });
});
