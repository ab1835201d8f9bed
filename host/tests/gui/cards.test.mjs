// Staff cards in the real window, with a virtual card on the reader of a
// private pcscd (run inside scripts/card-fixture.sh): the page binds a blank
// card through the command bridge, and the card events reach the page through
// the window's event path, a token as its digest only.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { once } from 'node:events';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { ROOT, startDriver } from './driver.mjs';
import { waitFor } from './wait.mjs';

const CARD_KEY = Buffer.from(Array.from({ length: 16 }, (_, i) => i + 1));
const PWD_KEY = Buffer.from(Array.from({ length: 13 }, (_, i) => i + 17));
const TOKEN_HEX = '5a4b3c2d1e0f11223344556677889900';

// The virtual card: a child process taking "insert", "remove", "status" lines.
function virtualCard() {
  const program = process.env.KAVROL_VIRTUAL_CARD ?? join(ROOT, 'build', 'native', 'host', 'kavrol-virtual-card');
  const child = spawn(program, ['--port', process.env.KAVROL_VPCD_PORT ?? '', '--type', 'ntag215'], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  return {
    send: (line) => child.stdin.write(`${line}\n`),
    async status() {
      const before = output.length;
      child.stdin.write('status\n');
      return waitFor(() => output.slice(before).includes('\n') && output.slice(before).trim(), 'the card status');
    },
    async end() {
      child.stdin.end();
      await once(child, 'exit');
    },
  };
}

describe(
  'staff cards in the real window',
  { skip: !process.env.KAVROL_VPCD_PORT && 'needs scripts/card-fixture.sh' },
  () => {
    let driver;
    let window;
    let card;
    before(async () => {
      driver = await startDriver();
      window = await driver.openWindow();
      // Stands in for the page's receiver, which keeps the events it is handed.
      await window.execute(`
      window.__cardEvents = [];
      const earlier = window.__kavrolHostEvent;
      window.__kavrolHostEvent = (name, payload) => {
        window.__cardEvents.push({ name, payload });
        if (typeof earlier === 'function') earlier(name, payload);
      };`);
      card = virtualCard();
    });
    after(async () => {
      await card?.end();
      await window?.close();
      await driver?.stop();
    });

    const eventSeen = (what, matches) =>
      waitFor(async () => (await window.execute('return window.__cardEvents')).find(matches), what, 15_000);

    it('reports the reader ready once the keys are configured', async () => {
      assert.deepEqual(
        await window.bridge([
          ['nfc_configure', { cardKey: CARD_KEY.toString('base64'), pwdKey: PWD_KEY.toString('base64url') }],
        ]),
        [{ ok: null }],
      );
      await eventSeen('nfc:reader ready', (e) => e.name === 'nfc:reader' && e.payload.state === 'ready');
      assert.deepEqual(await window.bridge([['nfc_status']]), [{ ok: 'ready' }]);
    });

    it('writes a blank card tapped while the write waits, and protects it', async () => {
      await window.execute(
        `
      window.__written = null;
      window.webkit.messageHandlers.kavrol
        .postMessage({ cmd: 'nfc_write_card', args: { tokenHex: arguments[0], timeoutMs: 20000 } })
        .then((text) => (window.__written = { ok: JSON.parse(text) }), (e) => (window.__written = { error: String(e.message ?? e) }));`,
        [TOKEN_HEX],
      );
      card.send('insert');
      const written = await waitFor(() => window.execute('return window.__written'), 'the write to end', 20_000);
      assert.deepEqual(written, { ok: null });
      assert.equal(await card.status(), 'AUTH0 04 ACCESS 80');
      card.send('remove');
      await eventSeen('nfc:removed', (e) => e.name === 'nfc:removed');
    });

    it('hands the page the digest of a tapped card, never its token', async () => {
      card.send('insert');
      const read = await eventSeen('nfc:card', (e) => e.name === 'nfc:card');
      const digest = createHmac('sha256', CARD_KEY).update(Buffer.from(TOKEN_HEX, 'hex')).digest('hex');
      assert.deepEqual(read.payload, { kind: 'token', digest });
      const everything = JSON.stringify(await window.execute('return window.__cardEvents'));
      assert.ok(!everything.includes(TOKEN_HEX), 'the token never reaches the page');
    });
  },
);
