import assert from 'node:assert/strict';
import { X509Certificate } from 'node:crypto';
import { mkdtempSync, readdirSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { io } from 'socket.io-client';
import { ensureCertificate, lanAddresses, machineNames } from '../src/tls.mjs';
import { startHub } from '../testkit/hub.mjs';
import { httpsGet } from '../testkit/https.mjs';

const NAMES = { dns: ['localhost', 'pos-hub', 'pos-hub.local'], ips: ['127.0.0.1', '::1'] };

describe('https with a certificate of its own', () => {
  it('makes the certificate once for the given names and answers the API, the page and realtime over https', async () => {
    const dir = join(mkdtempSync(join(tmpdir(), 'hub-tls-')), 'tls');
    const made = await ensureCertificate(dir, { names: NAMES });
    assert.equal(made.made, true);
    assert.equal(statSync(join(dir, 'hub-dev.key')).mode & 0o077, 0);
    const cert = new X509Certificate(made.cert);
    for (const ip of NAMES.ips) assert.ok(cert.checkIP(ip), ip);
    for (const name of NAMES.dns) assert.ok(cert.checkHost(name), name);
    assert.equal(cert.ca, false);

    const kept = await ensureCertificate(dir, { names: NAMES });
    assert.deepEqual([kept.made, kept.cert, kept.key], [false, made.cert, made.key]);

    const t = await startHub({ tls: kept });
    /** @type {{current: import('socket.io-client').Socket | null}} */
    const socket = { current: null };
    try {
      const { port } = await t.app.listenTls(0, '127.0.0.1');
      const device = await t.enroll();
      for (const servername of ['localhost', 'pos-hub.local']) {
        const snapshot = await httpsGet(`https://127.0.0.1:${port}/api/sync/snapshot?scope=pos`, {
          ca: made.cert,
          servername,
          headers: { authorization: t.deviceAuth(device) },
        });
        assert.equal(snapshot.status, 200, snapshot.text);
      }
      const page = await httpsGet(`https://127.0.0.1:${port}/`, { ca: made.cert });
      assert.match(page.text, /Kavrol POS/);
      // Another certificate is not trusted: the one made here is what the client checked.
      const other = await ensureCertificate(join(dir, 'other'), { names: NAMES });
      await assert.rejects(
        httpsGet(`https://127.0.0.1:${port}/`, { ca: other.cert }),
        /self[- ]signed|unable to verify|certificate/i,
      );

      socket.current = io(`https://127.0.0.1:${port}`, {
        path: '/api/ws',
        transports: ['websocket'],
        auth: { device_token: device.device_token },
        reconnection: false,
        forceNew: true,
        ca: made.cert,
      });
      const client = socket.current;
      await new Promise((resolve, reject) => {
        client.once('connect', () => resolve(undefined));
        client.once('connect_error', reject);
      });
    } finally {
      socket.current?.close();
      await t.close();
    }
  });

  it('makes the certificate again when the machine has an address the kept one lacks', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'hub-tls-'));
    const first = await ensureCertificate(dir, { names: NAMES });
    const moved = { ...NAMES, ips: [...NAMES.ips, '192.168.7.20'] };
    const second = await ensureCertificate(dir, { names: moved });
    assert.equal(second.made, true);
    assert.notEqual(second.cert, first.cert);
    assert.ok(new X509Certificate(second.cert).checkIP('192.168.7.20'));
  });

  it('says so when the openssl command is missing, and leaves no key behind', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'hub-tls-'));
    await assert.rejects(
      ensureCertificate(dir, { names: NAMES, openssl: join(dir, 'no-openssl') }),
      /openssl command is missing.*setup\.sh/,
    );
    assert.deepEqual(readdirSync(dir), []);
  });

  it('names the machine: host name, NAME.local, and every address but link-local IPv6', () => {
    const interfaces = {
      lo: [
        { family: 'IPv4', address: '127.0.0.1', internal: true },
        { family: 'IPv6', address: '::1', scopeid: 0, internal: true },
      ],
      eth0: [
        { family: 'IPv4', address: '192.168.1.5' },
        { family: 'IPv6', address: 'fd00::5', scopeid: 0 },
        { family: 'IPv6', address: 'fe80::1', scopeid: 2 },
      ],
    };
    const names = machineNames('pos-hub', interfaces);
    assert.deepEqual(names, {
      dns: ['localhost', 'pos-hub', 'pos-hub.local'],
      ips: ['127.0.0.1', '::1', '192.168.1.5', 'fd00::5'],
    });
    assert.deepEqual(lanAddresses(names), ['192.168.1.5', 'fd00::5']);
    assert.deepEqual(machineNames('hub.example.lan', {}).dns, ['localhost', 'hub.example.lan']);
    // A host name a certificate cannot carry is left out rather than breaking it.
    assert.deepEqual(machineNames('bad,name', {}).dns, ['localhost']);
  });
});
