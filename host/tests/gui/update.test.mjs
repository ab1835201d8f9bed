// An update installed from the banner of the real window: the terminal runs
// from its per-user install, linked to hub-dev; an order taken while the hub
// is away waits in the store's queue; the banner offers the next version from
// the development release server; Install brings the program back as that
// version, its queued order still there. The next version is a second build
// of the program (KAVROL_POS_NEXT_PROGRAM, see scripts/update-window-test.sh)
// that trusts the same throw-away key as this one; the bundle is signed with
// that key here.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readlinkSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startReleaseServer } from '../../../tools/release-server/serve.mjs';
import { ROOT, programPath, startDriver } from './driver.mjs';
import { startHub } from './hub.mjs';
import { childrenOf, instancesOf, isRunning } from './processes.mjs';
import { linkAndSignIn, tableTile } from './terminal.mjs';
import { waitFor } from './wait.mjs';

const PROGRAM = programPath();
const NEXT = process.env.KAVROL_POS_NEXT_PROGRAM ?? join(ROOT, 'build', 'update-next', 'host', 'kavrol-pos');
// The key the build under test trusts (made in its own tree).
const SIGNING_KEY = join(dirname(dirname(PROGRAM)), 'update-test-key', 'test.key');
const WAITER_PIN = '2222';
const dish = (name) => `//*[@data-testid="dish-grid"]//button[.//*[@class="dish-name" and .="${name}"]]`;

const versionOf = (program) => execFileSync(program, ['--version'], { encoding: 'utf8' }).trim();

// A release folder with the next version's signed bundle and its manifest.
async function publishNext() {
  const dir = mkdtempSync(join(tmpdir(), 'kavrol-release-'));
  const version = versionOf(NEXT);
  const name = `kavrol-pos-${version}-linux-x86_64.tar.gz`;
  const files = join(dir, 'files');
  execFileSync('mkdir', ['-p', files]);
  execFileSync('cp', [NEXT, join(files, 'kavrol-pos')]);
  execFileSync('tar', ['-czf', join(dir, name), '-C', files, 'kavrol-pos']);
  rmSync(files, { recursive: true });
  execFileSync(
    'minisign',
    ['-S', '-s', SIGNING_KEY, '-m', join(dir, name), '-t', `kavrol-pos ${version} linux-x86_64`],
    {
      stdio: 'ignore',
    },
  );
  const server = await startReleaseServer({ dir });
  const signature = readFileSync(join(dir, `${name}.minisig`)).toString('base64');
  const manifest = {
    version,
    notes: '',
    pub_date: new Date().toISOString(),
    platforms: { 'linux-x86_64': { url: server.url + name, signature } },
  };
  writeFileSync(join(dir, 'latest.json'), JSON.stringify(manifest));
  return {
    version,
    manifestUrl: `${server.url}latest.json`,
    stop: () => (server.server.close(), rmSync(dir, { recursive: true })),
  };
}

describe('an update installed from the banner in the real window', () => {
  let driver;
  let hub;
  let release;
  let window;
  let app;
  const queued = async (w) => (await w.bridge([['db_peek_queue', { limit: 100 }]]))[0].ok;

  before(async () => {
    release = await publishNext();
    assert.notEqual(release.version, versionOf(PROGRAM), 'the next build reports a version of its own');
    [driver, hub] = await Promise.all([
      startDriver(PROGRAM, {
        env: { KAVROL_UPDATE_URL: release.manifestUrl },
        // The terminal as a restaurant runs it: from its per-user install.
        prepare: async (env) => {
          execFileSync(PROGRAM, ['--install-user'], { env, stdio: 'ignore' });
          app = join(env.XDG_DATA_HOME, 'uz.kavrol.pos', 'app');
          return realpathSync(join(app, 'kavrol-pos'));
        },
      }),
      startHub(),
    ]);
    window = await driver.openWindow();
    const { code } = await hub.admin('POST', '/__admin/enrollment-codes', {});
    await linkAndSignIn(window, hub.url, code, WAITER_PIN);
  });
  after(async () => {
    await window?.close();
    await Promise.all([driver?.stop(), hub?.stop()]);
    release?.stop();
  });

  it('takes an order while the hub is away: it waits in the queue', async () => {
    await hub.admin('POST', '/__admin/fault', { fault: 'offline' });
    await waitFor(() => window.present('[data-connection="no-hub"]'), 'the terminal to see the hub away');
    await waitFor(() => window.present('[data-testid="only-this-terminal"]'), "the note on the hall's orders");
    await window.executeAsync('requestAnimationFrame(() => requestAnimationFrame(arguments[arguments.length - 1]))');
    await window.tap(tableTile('5'), 'xpath');
    await window.tap('[role="dialog"] [data-guests="2"]');
    await waitFor(() => window.present('[data-testid="order-screen"]'), 'the order screen');
    await window.tap(dish('Toshkent salati'), 'xpath');
    await waitFor(async () => (await queued(window)).some((e) => e.type === 'order.line_added'), 'the dish queued');
  });

  it('shows the next version in the banner and installs it on Install', async () => {
    const banner = '[data-testid="update-banner"]';
    await waitFor(() => window.present(banner), 'the update banner');
    assert.match(await window.bodyText(), new RegExp(`Yangi versiya bor: ${release.version.replaceAll('.', '\\.')}`));
    const events = (await queued(window)).map((e) => e.id).sort();
    const { pid } = window;
    await window.clickButton(banner, 'Oʻrnatish');
    await waitFor(() => !isRunning(pid), 'the old version to end', 120_000);
    assert.equal(readlinkSync(join(app, 'current')), join('versions', release.version));

    // The restarted instance runs outside the driver: see that it is the new
    // version, end it, and open the new version in a window of the driver.
    const next = join(app, 'versions', release.version, 'kavrol-pos');
    const [fresh] = await waitFor(() => {
      const found = instancesOf(next, driver.env.XDG_DATA_HOME);
      return found.length > 0 && found;
    }, 'the new version to start');
    const helpers = await waitFor(() => {
      const found = childrenOf(fresh);
      return found.length > 0 && found;
    }, 'the web processes of the new version');
    process.kill(fresh, 'SIGTERM');
    await waitFor(() => [fresh, ...helpers].every((p) => !isRunning(p)), 'the new version to end');

    await window.close();
    window = await driver.openWindow(next);
    assert.equal(await window.execute('return window.__kavrolPlatform.appVersion'), release.version);
    assert.deepEqual((await queued(window)).map((e) => e.id).sort(), events, 'the queued order came through');
  });
});
