// The command bridge of the real window: the embedded page is shown, commands
// answer with their results, the bridge refuses what it cannot run and keeps
// answering, app_log reaches the log file, and a page of another origin gets
// no answer.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { POS_URL, startDriver } from './driver.mjs';
import { waitFor } from './wait.mjs';

describe('the command bridge in the real window', () => {
  let driver;
  let window;
  before(async () => {
    driver = await startDriver();
    window = await driver.openWindow();
  });
  after(async () => {
    await window?.close();
    await driver?.stop();
  });

  it('shows the embedded page, which renders content once its scripts run', async () => {
    assert.ok((await window.execute('return location.href')).startsWith(POS_URL));
    await waitFor(
      async () => (await window.execute('return document.body ? document.body.innerText.length : 0')) > 0,
      'page content',
    );
  });

  it('answers commands with their results', async () => {
    const device = '{"id":"d-1","name":"Kassa 1"}';
    assert.deepEqual(
      await window.bridge([
        ['db_open'],
        ['db_open', {}],
        ['db_set_meta', { key: 'device', value: device }],
        ['db_get_meta', { key: 'device' }],
      ]),
      [{ ok: null }, { ok: null }, { ok: null }, { ok: device }],
    );
  });

  /** @type {[string, unknown[], RegExp][]} */
  const refusals = [
    ['an unknown command', ['db_frobnicate', {}], /^unknown command `db_frobnicate`$/],
    [
      'a missing argument',
      ['db_get_meta', {}],
      /^invalid args for command `db_get_meta`: key: missing required field$/,
    ],
    ['a malformed argument', ['db_peek_queue', { limit: -1 }], /limit: expected a non-negative integer/],
    ['a message of another shape', [42], /malformed message/],
  ];
  for (const [what, call, expected] of refusals) {
    it(`refuses ${what}`, async () => {
      const [answer] = await window.bridge([call]);
      assert.ok('error' in answer, `answered ${JSON.stringify(answer)}`);
      assert.match(answer.error, expected);
    });
  }

  it('still answers after refusals', async () => {
    assert.deepEqual(await window.bridge([['db_queue_size']]), [{ ok: 0 }]);
  });

  it('writes an app_log line to the log file, line breaks made spaces', async () => {
    assert.deepEqual(await window.bridge([['app_log', { level: 'info', line: 'gui test: bridge\r\nok' }]]), [
      { ok: null },
    ]);
    const log = join(driver.dataDir, 'logs', 'pos.log');
    await waitFor(
      () => / UTC \[info\] gui test: bridge {2}ok\n/.test(readFileSync(log, 'utf8')),
      `the app_log line in ${log}`,
    );
  });

  it('answers window_minimize', async () => {
    assert.deepEqual(await window.bridge([['window_minimize']]), [{ ok: null }]);
  });

  it("zooms the web view by window_zoom, within the interface's scales", async () => {
    const [zoomed, tooSmall] = await window.bridge([
      ['window_zoom', { percent: 50 }],
      ['window_zoom', { percent: 10 }],
    ]);
    assert.deepEqual(zoomed, { ok: null });
    assert.match(tooSmall.error ?? '', /percent: expected 50\.\.200, got 10/);
    // Page units now span twice the window.
    assert.equal(await window.execute('return Math.round(innerWidth / outerWidth * 100)'), 200);
    await window.bridge([['window_zoom', { percent: 100 }]]);
  });

  it('refuses a page of another origin', async () => {
    await window.load('about:blank');
    const [answer] = await window.bridge([['db_get_meta', { key: 'device' }]]);
    assert.match(answer.error ?? '', /may not call the host/, `answered ${JSON.stringify(answer)}`);
  });
});
