import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { linkedHub } from '../testkit/hub.mjs';

const DEMO = JSON.parse(readFileSync(new URL('../demo/guests.json', import.meta.url), 'utf8')).guests;
const demoGuest = (name) => DEMO.find((g) => g.name === name);

// The order screen looks a guest up by the digits of a phone, with the
// waiter's session: an exact match, never the phone itself in the answer.
describe('guest lookup', () => {
  let t;
  let device;
  let session;
  before(async () => ({ t, device, session } = await linkedHub()));
  after(() => t.close());

  const lookup = (query, auth = `Bearer ${session.access_token}`) =>
    t.request('GET', `/guests/lookup${query}`, { auth });

  it('finds a guest by the exact digits and answers the name and alerts, never the phone', async () => {
    const nodira = demoGuest('Nodira Saidova');
    const res = await lookup(`?phone=${nodira.phone}`);
    assert.equal(res.status, 200, res.text);
    assert.deepEqual(res.body, { guest: { id: nodira.id, name: nodira.name, alerts: nodira.alerts } });
    assert.ok(res.body.guest.alerts.length >= 2);
    assert.ok(!res.text.includes(nodira.phone));
    const plain = demoGuest('Gulnora Xasanova');
    assert.deepEqual((await lookup(`?phone=${plain.phone}`)).body, {
      guest: { id: plain.id, name: plain.name, alerts: [] },
    });
  });

  for (const [what, phone] of [
    ['an unknown number', '998909999999'],
    ['only a part of a known number', demoGuest('Nodira Saidova').phone.slice(3)],
    ['an anonymous guest', demoGuest('Mehmon').phone],
    ['a deleted guest', demoGuest('Sherzod Qodirov').phone],
  ]) {
    it(`finds nobody for ${what}`, async () => {
      const res = await lookup(`?phone=${phone}`);
      assert.equal(res.status, 200, res.text);
      assert.deepEqual(res.body, { guest: null });
    });
  }

  for (const [what, query] of [
    ['no phone', ''],
    ['too few digits', '?phone=12345678'],
    ['too many digits', '?phone=1234567890123456'],
    ['a phone with other characters', `?phone=${encodeURIComponent('+998 90 123 45 67')}`],
  ]) {
    it(`refuses ${what}`, async () => {
      const res = await lookup(query);
      assert.deepEqual(
        [res.status, res.body.error.code, res.body.error.details],
        [400, 'VALIDATION_ERROR', { field: 'phone' }],
      );
    });
  }

  it('needs a staff session', async () => {
    const res = await lookup(`?phone=${demoGuest('Nodira Saidova').phone}`, t.deviceAuth(device));
    assert.deepEqual([res.status, res.body.error.code], [401, 'UNAUTHENTICATED']);
  });
});
