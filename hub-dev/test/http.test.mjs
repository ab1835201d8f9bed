import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { classify } from '../src/http.mjs';
import { pageFile } from '../src/static.mjs';
import { startHub } from '../testkit/hub.mjs';

describe('paths and answers', () => {
  let t;
  before(async () => (t = await startHub()));
  after(() => t.close());

  it('serves the page at / and its files, and nothing outside its folder', async () => {
    const page = await t.request('GET', '/');
    assert.equal(page.status, 200);
    assert.match(page.headers.get('content-type'), /text\/html/);
    assert.match(page.text, /Kavrol POS/);
    assert.equal((await t.request('GET', '/assets/app.js')).status, 200);
    // Refusals carry the same error body as the API's.
    for (const [method, path, status, code] of [
      ['GET', '/missing.js', 404, 'NOT_FOUND'],
      ['GET', '/%2e%2e/package.json', 404, 'NOT_FOUND'],
      ['POST', '/index.html', 405, 'METHOD_NOT_ALLOWED'],
      ['POST', '/__admin/', 405, 'METHOD_NOT_ALLOWED'],
    ]) {
      const res = await t.request(method, path);
      assert.deepEqual([res.status, res.body?.error?.code], [status, code], `${method} ${path}`);
      if (status === 405) assert.equal(res.headers.get('allow'), 'GET, HEAD');
    }
    assert.equal(pageFile('/../package.json', '/srv/page'), null);
    assert.equal(pageFile('/%2e%2e/package.json', '/srv/page'), null);
    assert.equal(pageFile('/%zz', '/srv/page'), null);
    assert.equal(pageFile('/a/', '/srv/page'), '/srv/page/a/index.html');
  });

  it('answers the same API at the bare paths and under /api', async () => {
    assert.deepEqual(classify('/api/sync/events'), { area: 'api', path: '/sync/events' });
    assert.deepEqual(classify('/sync/events'), { area: 'maybe-api', path: '/sync/events' });
    assert.deepEqual(classify('/api/__admin/state'), { area: 'admin', path: '/__admin/state' });
    assert.deepEqual(classify('/apiary'), { area: 'maybe-api', path: '/apiary' });
    const device = await t.enroll();
    for (const prefix of ['', '/api']) {
      const res = await t.request('GET', `${prefix}/sync/delta?since=1`, { auth: t.deviceAuth(device) });
      assert.equal(res.status, 200);
    }
  });

  it('lets a page from another origin call the API, but not the admin endpoints', async () => {
    const preflight = await fetch(`${t.url}/sync/events`, {
      method: 'OPTIONS',
      headers: {
        origin: 'app://pos',
        'access-control-request-method': 'POST',
        'access-control-request-headers': 'authorization,x-idempotency-key',
      },
    });
    assert.equal(preflight.status, 204);
    assert.equal(preflight.headers.get('access-control-allow-origin'), '*');
    assert.match(preflight.headers.get('access-control-allow-headers') ?? '', /x-idempotency-key/);
    const error = await t.request('GET', '/api/sync/snapshot?scope=pos');
    assert.equal(error.headers.get('access-control-allow-origin'), '*');
    assert.equal((await t.admin('GET', '/state')).headers.get('access-control-allow-origin'), null);
  });

  for (const [name, method, path, status, code] of [
    ['an unknown API path', 'GET', '/api/nowhere', 404, 'NOT_FOUND'],
    ['a wrong method', 'GET', '/api/devices/enroll', 405, 'METHOD_NOT_ALLOWED'],
    ['a broken path parameter', 'GET', '/devices/enroll-request/%zz?poll_token=x', 400, 'VALIDATION_ERROR'],
  ]) {
    it(`answers ${name} with the error body`, async () => {
      const res = await t.request(method, path);
      assert.equal(res.status, status);
      assert.equal(res.body.error.code, code);
      assert.equal(typeof res.body.error.message, 'string');
    });
  }

  it('never crashes on malformed bodies', async () => {
    for (const body of ['{', '[1,2', 'null', '"text"', '42']) {
      const res = await t.request('POST', '/devices/enroll', { body, raw: true });
      assert.equal(res.status, 400, body);
      assert.equal(res.body.error.code, 'VALIDATION_ERROR');
    }
    const big = await t.request('POST', '/devices/enroll', { body: `"${'x'.repeat(3 * 1024 * 1024)}"`, raw: true });
    assert.equal(big.status, 413);
    assert.equal(big.body.error.code, 'VALIDATION_ERROR');
    assert.equal((await t.request('GET', '/')).status, 200);
  });
});
