import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { ADMIN, linkedHub, newOrder } from '../testkit/hub.mjs';

describe('admin page', () => {
  let t;
  let device;
  before(async () => {
    let session;
    ({ t, device, session } = await linkedHub());
    await t.push(device, session, newOrder().events);
  });
  after(() => t.close());

  it('serves its files without the token, with no data in them and a strict content policy', async () => {
    for (const [path, type] of /** @type {[string, RegExp][]} */ ([
      ['/__admin/', /text\/html/],
      ['/__admin/admin.js', /text\/javascript/],
      ['/__admin/admin.css', /text\/css/],
      ['/api/__admin/', /text\/html/],
    ])) {
      const res = await t.request('GET', path);
      assert.equal(res.status, 200, path);
      assert.match(res.headers.get('content-type'), type);
      assert.match(res.headers.get('content-security-policy'), /default-src 'none'; script-src 'self'/);
      assert.equal(res.headers.get('cache-control'), 'no-store');
      assert.ok(!res.text.includes(device.device_id) && !res.text.includes(ADMIN), path);
    }
    const page = await t.request('GET', '/__admin/');
    assert.match(page.text, /Admin token/);
    assert.equal((await t.request('POST', '/__admin/')).status, 405);
  });

  it('sends /__admin to the page', async () => {
    for (const path of ['/__admin', '/api/__admin']) {
      const res = await fetch(t.url + path, { redirect: 'manual' });
      assert.equal(res.status, 308);
      assert.equal(res.headers.get('location'), `${path}/`);
    }
  });

  const READS = ['/state', '/enroll-requests', '/devices', '/events', '/tickets', '/control-reports'];

  it('shows nothing without the token, with a wrong one, or with the token in the address', async () => {
    /** @type {[string, (path: string) => ReturnType<typeof t.request>][]} */
    const attempts = [
      ['no token', (path) => t.request('GET', `/__admin${path}`)],
      ['a wrong token', (path) => t.request('GET', `/__admin${path}`, { headers: { 'x-admin-token': `${ADMIN}x` } })],
      ['the token in the address', (path) => t.request('GET', `/__admin${path}?x-admin-token=${ADMIN}&token=${ADMIN}`)],
    ];
    for (const [name, get] of attempts) {
      for (const path of READS) {
        const res = await get(path);
        assert.equal(res.status, 401, `${name} ${path}`);
        assert.deepEqual(Object.keys(res.body), ['error']);
        assert.equal(res.body.error.code, 'UNAUTHENTICATED');
      }
    }
    const make = await t.request('POST', '/__admin/enrollment-codes', { body: {} });
    assert.equal(make.status, 401);
  });

  it('answers every read the page makes with the token', async () => {
    for (const path of READS) assert.equal((await t.admin('GET', path)).status, 200, path);
    const { body: devices } = await t.admin('GET', '/devices');
    assert.deepEqual(
      devices.devices.map((d) => d.device_id),
      [device.device_id],
    );
  });

  it('answers only the latest events when asked for a limit', async () => {
    const all = (await t.admin('GET', '/events')).body.events;
    assert.equal(all.length, 2);
    const latest = await t.admin('GET', '/events?limit=1');
    assert.deepEqual(latest.body.events, all.slice(-1));
    for (const limit of ['0', '-1', 'x', '1.5', '']) {
      const res = await t.admin('GET', `/events?limit=${limit}`);
      assert.equal(res.status, 400, limit);
      assert.equal(res.body.error.details.field, 'limit');
    }
  });
});
