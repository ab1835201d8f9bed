import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, describe, it } from 'node:test';
import { publicKey } from '../testkit/hub.mjs';
import { httpsGet } from '../testkit/https.mjs';

const SERVER = resolve(import.meta.dirname, '../src/server.mjs');
const ADMIN = 'server-test-admin';
const running = new Set();

// Starts hub-dev as `node src/server.mjs` and waits for its address lines.
function start(env, args = []) {
  const child = spawn(process.execPath, [SERVER, ...args], {
    env: { ...process.env, KAVROL_HUB_HOST: '127.0.0.1', KAVROL_HUB_PORT: '0', KAVROL_HUB_ADMIN_TOKEN: ADMIN, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  running.add(child);
  let out = '';
  let err = '';
  child.stdout.on('data', (c) => (out += c));
  child.stderr.on('data', (c) => (err += c));
  const exited = new Promise((done) => child.once('exit', (code) => (running.delete(child), done({ code, out, err }))));
  const ready = new Promise((done, fail) => {
    child.stdout.on('data', () => {
      if (!/^Connection code: /m.test(out)) return;
      const line = (label) => new RegExp(`^${label}(.*)$`, 'm').exec(out)?.[1];
      done({
        out,
        page: line('Kavrol POS page: '),
        https: /https:\/\/\S+/.exec(line('Over https, for phones on the local network: ') ?? '')?.[0] ?? null,
        code: /^(\S+)/.exec(line('Connection code: ') ?? '')?.[1],
        stop: () => (child.kill('SIGTERM'), exited),
      });
    });
    void exited.then(({ code }) => fail(new Error(`hub-dev exited with ${code}: ${err}`)));
  });
  ready.catch(() => {}); // a start that is meant to fail is awaited through `exited`
  return { ready, exited };
}

after(() => {
  for (const child of running) child.kill('SIGKILL');
});

async function link(page, code) {
  const res = await fetch(new URL('/devices/enroll', page), {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({
      enrollment_code: code,
      public_key: publicKey(),
      form_factor: 'phone',
      platform: 'web',
      app_version: '0.3.15',
    }),
  });
  assert.equal(res.status, 200);
  return res.json();
}

describe('the hub-dev command', () => {
  it('keeps its state across restarts, starts afresh with --fresh, and serves https with the certificate it keeps', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'hub-server-'));
    const env = { KAVROL_HUB_STATE: join(dir, 'state.json'), KAVROL_HUB_HTTPS_PORT: '0' };
    const snapshot = (hub, device) =>
      httpsGet(new URL('/api/sync/snapshot?scope=pos', hub.https), {
        ca: readFileSync(join(dir, 'tls', 'hub-dev.crt')),
        headers: { authorization: `Device ${device.device_token}` },
      });

    const first = await start(env).ready;
    assert.match(first.out, /certificate made now: .*hub-dev\.crt/);
    assert.match(first.out, new RegExp(`State kept in ${join(dir, 'state.json')} \\(--fresh starts afresh\\)`));
    assert.match(first.https, /^https:\/\/127\.0\.0\.1:\d+\/\?server=\/api$/);
    const device = await link(first.page, first.code);
    assert.equal((await first.stop()).code, 0);

    const second = await start(env).ready;
    assert.match(second.out, /certificate kept/);
    assert.equal((await snapshot(second, device)).status, 200);
    assert.equal((await second.stop()).code, 0);

    const fresh = await start(env, ['--fresh']).ready;
    assert.equal((await snapshot(fresh, device)).status, 401);
    assert.equal((await fresh.stop()).code, 0);
  });

  for (const [name, env, args, message] of /** @type {[string, Record<string, string>, string[], RegExp][]} */ ([
    ['an unknown argument', {}, ['--frsh'], /unknown argument --frsh/],
    ['--fresh without a state file', {}, ['--fresh'], /--fresh needs KAVROL_HUB_STATE/],
    [
      'https without a folder for the certificate',
      { KAVROL_HUB_HTTPS_PORT: '0' },
      [],
      /KAVROL_HUB_TLS_DIR or KAVROL_HUB_STATE/,
    ],
  ])) {
    it(`refuses ${name} with a clear message`, async () => {
      const { code, err } = await start(env, args).exited;
      assert.equal(code, 1);
      assert.match(err, /^hub-dev did not start: /);
      assert.match(err, message);
    });
  }
});
