import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { createHub } from '../src/hub.mjs';
import { readState } from '../src/state.mjs';
import { event, newOrder, publicKey, startHub } from '../testkit/hub.mjs';

const stateDir = () => mkdtempSync(join(tmpdir(), 'hub-state-'));

// The events the hub hands a device from the start of the stream.
async function pulledIds(t, device, stream) {
  const pulled = await t.request('GET', `/sync/events?since_seq=0&stream_id=${stream}`, { auth: t.deviceAuth(device) });
  assert.equal(pulled.status, 200, pulled.text);
  return pulled.body.events.map((e) => e.id);
}

describe('state kept in a file', () => {
  it('survives a restart: the device token and session work, each event is stored once, the sequence goes on', async () => {
    const stateFile = join(stateDir(), 'hub.json');
    const first = await startHub({ stateFile });
    const device = await first.enroll();
    const session = await first.signIn(device);
    const order = newOrder();
    assert.equal((await first.push(device, session, order.events)).status, 200);
    const { body: code } = await first.admin('POST', '/enrollment-codes');
    const stream = first.hub.state.streamId;
    await first.close();
    // Only the owner may read the file: it holds the tenant's keys.
    assert.equal(statSync(stateFile).mode & 0o077, 0);

    const second = await startHub({ stateFile });
    try {
      assert.equal(
        (await second.request('GET', '/sync/snapshot?scope=pos', { auth: second.deviceAuth(device) })).status,
        200,
      );
      assert.deepEqual(
        await pulledIds(second, device, stream),
        order.events.map((e) => e.id),
      );
      assert.ok(order.orderId in second.hub.book.orders);

      const again = await second.push(device, session, order.events);
      assert.deepEqual(
        again.body.accepted,
        order.events.map((e) => e.id),
      );
      assert.equal(again.body.server_seq, 2);
      const more = event('order.line_qty_changed', 'order', order.orderId, { line_id: order.lineId, qty: 3 });
      const next = await second.push(device, session, [more]);
      assert.deepEqual(next.body.accepted, [more.id]);
      assert.equal(next.body.server_seq, 3);
      assert.deepEqual(
        await pulledIds(second, device, stream),
        [...order.events, more].map((e) => e.id),
      );

      // The connection code made before the restart still links once.
      const linked = await second.request('POST', '/devices/enroll', {
        body: {
          enrollment_code: code.code,
          public_key: publicKey(),
          form_factor: 'phone',
          platform: 'web',
          app_version: '0.3.15',
        },
      });
      assert.equal(linked.status, 200, linked.text);
    } finally {
      await second.close();
    }
    // What the second hub stored is in the file too.
    assert.equal((await readState(stateFile)).seq, 3);
  });

  it('forgets everything when started fresh', async () => {
    const stateFile = join(stateDir(), 'hub.json');
    const first = await startHub({ stateFile });
    const device = await first.enroll();
    await first.push(device, await first.signIn(device), newOrder().events);
    const stream = first.hub.state.streamId;
    await first.close();

    const second = await startHub({ stateFile, fresh: true });
    try {
      const snapshot = await second.request('GET', '/sync/snapshot?scope=pos', { auth: second.deviceAuth(device) });
      assert.equal(snapshot.status, 401);
      assert.equal(snapshot.body.error.code, 'UNAUTHENTICATED');
      assert.notEqual(second.hub.state.streamId, stream);
      assert.deepEqual((await second.admin('GET', '/devices')).body.devices, []);
      assert.deepEqual((await second.admin('GET', '/events')).body, { events: [], seq: 0 });
    } finally {
      await second.close();
    }
    const saved = await readState(stateFile);
    assert.deepEqual([saved.devices.length, saved.events.length, saved.seq], [0, 0, 0]);
  });

  // The text of a real saved state after `change`.
  async function savedWith(dir, change) {
    const file = join(dir, 'source.json');
    const t = await startHub({ stateFile: file });
    await t.close();
    const state = JSON.parse(readFileSync(file, 'utf8'));
    change(state);
    return JSON.stringify(state);
  }

  for (const [name, content, reason] of /** @type {[string, (dir: string) => string | Promise<string>, RegExp][]} */ ([
    ['half-written JSON', () => '{"stateVersion":1,"events":[', /is not JSON/],
    ['an empty file', () => '', /is not JSON/],
    ['a JSON list', () => '[]', /not a JSON object/],
    ['another format version', () => JSON.stringify({ stateVersion: 99 }), /unknown format version 99/],
    [
      'events that are not a list',
      (dir) => savedWith(dir, (s) => (s.events = {})),
      /"events" is missing or not an array/,
    ],
    ['devices missing', (dir) => savedWith(dir, (s) => delete s.devices), /"devices" is missing/],
    [
      'an event beyond the sequence',
      (dir) => savedWith(dir, (s) => s.events.push({ seq: 5 })),
      /an event has no valid sequence number/,
    ],
  ])) {
    it(`keeps a state file with ${name} aside, says so, and starts fresh`, async () => {
      const dir = stateDir();
      const stateFile = join(dir, 'hub.json');
      const text = await content(dir);
      writeFileSync(stateFile, text);
      const lines = [];
      const t = await startHub({ stateFile, log: (line) => lines.push(line) });
      try {
        assert.equal(t.hub.state.seq, 0);
        assert.equal((await t.admin('GET', '/state')).status, 200);
      } finally {
        await t.close();
      }
      const aside = readdirSync(dir).filter((f) => f.startsWith('hub.json.unusable-'));
      assert.equal(aside.length, 1);
      assert.equal(readFileSync(join(dir, aside[0]), 'utf8'), text);
      assert.equal(lines.length, 1);
      assert.match(lines[0], reason);
      assert.ok(lines[0].includes(stateFile) && lines[0].includes(join(dir, aside[0])), lines[0]);
      assert.equal((await readState(stateFile)).seq, 0);
    });
  }

  it('keeps a folder in place of the state file aside too', async () => {
    const dir = stateDir();
    const stateFile = join(dir, 'hub.json');
    mkdirSync(stateFile);
    const lines = [];
    await (await startHub({ stateFile, log: (line) => lines.push(line) })).close();
    assert.match(lines[0], /cannot be read/);
    assert.ok(readdirSync(dir).some((f) => f.startsWith('hub.json.unusable-')));
    assert.ok(statSync(stateFile).isFile());
  });

  it('refuses to start when the state file cannot be written', async () => {
    const dir = stateDir();
    const stateFile = join(dir, 'missing', 'hub.json');
    await assert.rejects(createHub({ stateFile, log: () => {} }), /ENOENT/);
    assert.equal(existsSync(stateFile), false);
  });
});
