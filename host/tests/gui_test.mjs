// The real kavrol-pos window under Xvfb, driven by WebKitWebDriver: the
// embedded page loads, the command bridge answers it (results, failures, the
// bridge's own refusals, and no answer for a page of another origin), the page
// boots from the encrypted store, links to hub-dev by code and pushes an order
// as a linked terminal, and a screenshot is saved. With --bench N it measures
// bridge round trips and the boot instead.
//
//   node gui_test.mjs --program PATH --out DIR [--bench N]
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync, existsSync, readFileSync, readdirSync, readlinkSync, realpathSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { benchEvents, benchFloor, benchMenu } from '../../web/bench/benchData.mjs';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []),
);
const PROGRAM = args.program;
const OUT = args.out ?? process.cwd();
const BENCH = args.bench ? Number(args.bench) : 0;
const READY_TIMEOUT_MS = 30000;
const T0 = Date.now();
const started = [];
let failures = 0;

function check(condition, what, detail) {
  if (condition) {
    console.log(`ok: ${what} @${((Date.now() - T0) / 1000).toFixed(1)}s`);
  } else {
    failures++;
    console.log(`FAILED: ${what}${detail === undefined ? '' : ` (${JSON.stringify(detail)})`}`);
  }
}

function start(command, argv, options = {}) {
  const child = spawn(command, argv, { stdio: ['ignore', 'ignore', 'inherit', ...(options.extraStdio ?? [])], ...options });
  started.push(child);
  return child;
}

async function pollUntil(what, fn) {
  const deadline = Date.now() + READY_TIMEOUT_MS;
  for (;;) {
    try {
      const value = await fn();
      if (value) return value;
    } catch {
      // not ready yet
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function startXvfb() {
  const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    extraStdio: ['pipe'],
  });
  let text = '';
  xvfb.stdio[3].on('data', (chunk) => (text += chunk));
  const display = await pollUntil('Xvfb', () => (text.includes('\n') ? `:${text.trim()}` : null));
  return display;
}

// Processes, by /proc: the program the driver started, and an instance of
// the program started by a restart (found by its executable and profile).
function childrenOf(pid) {
  const children = [];
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    const list = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
    if (list) children.push(...list.split(/\s+/).map(Number));
  }
  return children;
}

function isRunning(pid) {
  try {
    return !/\) [ZX] /.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

function instancesOf(program, profile) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== program) continue;
      if (!readFileSync(`/proc/${entry}/environ`, 'utf8').includes(`XDG_DATA_HOME=${profile}`)) continue;
      if (isRunning(Number(entry))) found.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

async function webdriver(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

// Bridge calls from the page, as the page's own client makes them (answers
// arrive as JSON text).
const BRIDGE_SCRIPT = `
  const done = arguments[arguments.length - 1];
  const calls = arguments[0];
  const call = (cmd, args) =>
    window.webkit.messageHandlers.kavrol.postMessage(args === undefined ? { cmd } : { cmd, args })
      .then((text) => ({ ok: JSON.parse(text) }), (e) => ({ error: String(e && e.message !== undefined ? e.message : e) }));
  (async () => {
    const results = [];
    for (const [cmd, args] of calls) results.push(await call(cmd, args));
    done(results);
  })();`;

// A linked device whose hub does not answer, with a (empty) confirmed cache:
// it starts from its store alone.
const UNREACHABLE_LINK = [
  ['db_set_meta', { key: 'device', value: JSON.stringify({
    baseUrl: 'http://127.0.0.1:9', deviceId: 'd-gui', deviceToken: 'not-a-token', tenantId: 'tn', locationId: 'loc',
  }) }],
  ['db_set_meta', { key: 'sync_cursor', value: '0' }],
  ['db_set_meta', { key: 'orders_base', value: '{}' }],
];

// A command whose answer never comes (the program restarts or ends).
const FIRE_SCRIPT = `window.webkit.messageHandlers.kavrol.postMessage({ cmd: arguments[0] }); return true;`;

const BENCH_SCRIPT = `
  const done = arguments[arguments.length - 1];
  const [cmd, args, count] = arguments[0];
  const post = () => window.webkit.messageHandlers.kavrol.postMessage({ cmd, args });
  (async () => {
    for (let i = 0; i < 20; i++) await post();
    // The page's clock is coarse (1 ms): time the whole run, one call after another.
    const t0 = performance.now();
    for (let i = 0; i < count; i++) await post();
    done({ mean: (performance.now() - t0) / count });
  })();`;

async function main() {
  if (!PROGRAM || !existsSync(PROGRAM)) throw new Error(`program not found: ${PROGRAM}`);
  const profile = mkdtempSync(join(tmpdir(), 'kavrol-gui-'));
  const runtimeDir = join(profile, 'run');
  mkdirSync(runtimeDir, { mode: 0o700 });
  mkdirSync(join(profile, 'cache'));
  try {
    const display = await startXvfb();
    const env = {
      PATH: process.env.PATH,
      DISPLAY: display,
      HOME: join(profile, 'home'),
      XDG_DATA_HOME: join(profile, 'data'),
      XDG_CONFIG_HOME: join(profile, 'config'),
      XDG_CACHE_HOME: join(profile, 'cache'),
      XDG_RUNTIME_DIR: runtimeDir,
      // Sanitizer trees: WebKit's own allocations are not ours to judge.
      ASAN_OPTIONS: 'detect_leaks=0',
    };
    start('matchbox-window-manager', ['-use_titlebar', 'no'], { env });
    const port = await freePort();
    const driver = start('WebKitWebDriver', [`--port=${port}`], { env });
    const base = `http://127.0.0.1:${port}`;
    await pollUntil('WebKitWebDriver', async () => (await webdriver(base, 'GET', '/status')).ready);

    const program = realpathSync(PROGRAM);
    const newSession = async () => {
      const session = await webdriver(base, 'POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: ['--automation'] } } },
      });
      const [pid] = childrenOf(driver.pid).filter((p) => readlinkSync(`/proc/${p}/exe`) === program);
      return { s: `/session/${session.sessionId}`, pid };
    };
    const { s, pid } = await newSession();
    try {
      await webdriver(base, 'POST', `${s}/url`, { url: 'kavrol://pos/' });
      const execute = (script, scriptArgs = []) => webdriver(base, 'POST', `${s}/execute/sync`, { script, args: scriptArgs });
      const executeAsync = (script, scriptArgs) =>
        webdriver(base, 'POST', `${s}/execute/async`, { script, args: [scriptArgs] });
      await pollUntil('page load', async () => (await execute('return document.readyState')) === 'complete');

      if (BENCH) {
        for (const [cmd, cmdArgs] of [['db_open', {}], ['db_get_meta', { key: 'device' }]]) {
          const r = await executeAsync(BENCH_SCRIPT, [cmd, cmdArgs, BENCH]);
          console.log(`bridge round trip ${cmd}: ${r.mean.toFixed(3)} ms per call (${BENCH} calls in a row)`);
        }
        // Boot of a linked terminal from the encrypted store on a busy evening.
        const menu = benchMenu();
        const floor = benchFloor();
        const stored = await executeAsync(BRIDGE_SCRIPT, [
          ['db_save_menu', { menu }],
          ['db_save_floor', floor],
          ['db_enqueue_events', { events: benchEvents() }],
          ...UNREACHABLE_LINK,
        ]);
        if (!stored.every((r) => 'ok' in r)) throw new Error(`bench data not stored: ${JSON.stringify(stored)}`);
        const peek = await executeAsync(BENCH_SCRIPT, ['db_peek_queue', { limit: 2500 }, 10]);
        console.log(`bridge round trip db_peek_queue of 2,500 events: ${peek.mean.toFixed(1)} ms per call`);
        const boots = [];
        for (let i = 0; i < 7; i++) {
          await webdriver(base, "POST", `${s}/url`, { url: "kavrol://pos/" });
          boots.push(
            await pollUntil('the boot measure', () =>
              execute("const m = performance.getEntriesByName('kavrol:boot')[0]; return m ? m.duration : null"),
            ),
          );
        }
        boots.sort((a, b) => a - b);
        console.log(`boot from the host's store (1,000 dishes, 2,500 queued events): median ${boots[3].toFixed(1)} ms, ` +
          `fastest ${boots[0].toFixed(1)} ms, slowest ${boots[6].toFixed(1)} ms (7 page loads)`);
        return;
      }

      const href = await execute('return location.href');
      check(href.startsWith('kavrol://pos/'), 'the embedded page is shown', href);
      // The page renders its content after its scripts have started.
      const shown = await pollUntil('page content', async () =>
        (await execute('return document.body ? document.body.innerText.length : 0')) > 0,
      ).catch(() => false);
      check(shown, 'the page has content');

      const device = '{"id":"d-1","name":"Kassa 1"}';
      const [open, openAgain, set, get, unknown, missing, wrongType, noMessage] = await executeAsync(BRIDGE_SCRIPT, [
        ['db_open'],
        ['db_open', {}],
        ['db_set_meta', { key: 'device', value: device }],
        ['db_get_meta', { key: 'device' }],
        ['db_frobnicate', {}],
        ['db_get_meta', {}],
        ['db_peek_queue', { limit: -1 }],
        [42],
      ]);
      check('ok' in open && open.ok === null, 'db_open answers null', open);
      check('ok' in openAgain && openAgain.ok === null, 'db_open again answers null', openAgain);
      check('ok' in set && set.ok === null, 'db_set_meta answers null', set);
      check(get.ok === device, 'db_get_meta reads the value back', get);
      check(unknown.error === 'unknown command `db_frobnicate`', 'an unknown command is refused', unknown);
      check(missing.error === 'invalid args for command `db_get_meta`: key: missing required field', 'a missing argument is refused', missing);
      check(/limit: expected a non-negative integer/.test(wrongType.error ?? ''), 'a malformed argument is refused', wrongType);
      check(/malformed message/.test(noMessage.error ?? ''), 'a message of another shape is refused', noMessage);
      const [size, logged] = await executeAsync(BRIDGE_SCRIPT, [
        ['db_queue_size'],
        ['app_log', { level: 'info', line: 'gui test: bridge\r\nok' }],
      ]);
      check(size.ok === 0, 'the program still answers after refusals', size);
      check('ok' in logged && logged.ok === null, 'app_log answers null', logged);

      // With credentials the page boots from the encrypted store alone: menu,
      // hall, and the open orders rebuilt from the queued events.
      const order = (id, type, payload) => ({
        id, type, aggregate_type: 'order', aggregate_id: 'o-gui', occurred_at: '2026-12-13T09:00:00.000Z', payload, idempotency_key: id,
      });
      const stored = await executeAsync(BRIDGE_SCRIPT, [
        ['db_save_menu', { menu: {
          categories: [{ id: 'k1', name: { uz: 'Taomlar' }, sortOrder: 1 }],
          items: [{ id: 'osh', categoryId: 'k1', name: { uz: 'Osh' }, price: 4500000 }],
          modifierGroups: [],
        } }],
        ['db_save_floor', {
          areas: [{ id: 'a2', name: { uz: 'Terrasa' }, sortOrder: 2 }, { id: 'a1', name: { uz: 'Zal' }, sortOrder: 1 }],
          tables: [{ id: 't1', label: '1', areaId: 'a1', joinable: true }],
        }],
        ['db_enqueue_events', { events: [order('e-gui-1', 'order.created', { check_id: 'c-gui', guest_count: 2, server_id: 'w1', table_ids: ['t1'] })] }],
        ...UNREACHABLE_LINK,
      ]);
      check(stored.every((r) => 'ok' in r), 'menu, hall and an order event stored', stored);
      const bootDetail = (queued) =>
        pollUntil(`a boot with ${queued} queued events`, async () => {
          const d = await execute("const m = performance.getEntriesByName('kavrol:boot')[0]; return m ? m.detail : null");
          return d && d.queued === queued ? d : null;
        }).catch((e) => ({ error: String(e) }));
      await webdriver(base, 'POST', `${s}/url`, { url: 'kavrol://pos/' });
      const booted = await bootDetail(1);
      check(booted.items === 1 && booted.cold === false && booted.orders?.includes('o-gui'),
        'the page booted from the store with the queued order', booted);
      const version = await execute('return window.__kavrolPlatform.appVersion');
      check(version === '0.3.15', "the page reads the host's version", version);
      // A reload right after a tap: the event still in the batch window is written on the way out.
      await execute(
        'window.__kavrolQueue.push(arguments[0]); setTimeout(() => location.reload(), 0); return true',
        [order('e-gui-2', 'order.note_changed', { note: 'tezroq' })],
      );
      const reloaded = await bootDetail(2);
      check(reloaded.queued === 2, 'a reload keeps the event pushed just before it', reloaded);

      const shot = await webdriver(base, 'GET', `${s}/screenshot`);
      const png = Buffer.from(shot, 'base64');
      mkdirSync(OUT, { recursive: true });
      const file = join(OUT, 'kavrol-pos-window.png');
      writeFileSync(file, png);
      const width = png.readUInt32BE(16);
      const height = png.readUInt32BE(20);
      check(png.subarray(1, 4).toString() === 'PNG' && width > 0 && height > 0, `screenshot ${width}x${height} saved to ${file}`);

      const [minimized] = await executeAsync(BRIDGE_SCRIPT, [['window_minimize']]);
      check('ok' in minimized && minimized.ok === null, 'window_minimize answers null', minimized);

      // Another origin gets no answer from the bridge.
      await webdriver(base, 'POST', `${s}/url`, { url: 'about:blank' });
      const [foreign] = await executeAsync(BRIDGE_SCRIPT, [['db_get_meta', { key: 'device' }]]);
      check(/may not call the host/.test(foreign.error ?? ''), 'a page of another origin is refused', foreign);

      // app_restart: a fresh instance starts and this one ends.
      await webdriver(base, 'POST', `${s}/url`, { url: 'kavrol://pos/' });
      await execute(FIRE_SCRIPT, ['app_restart']).catch(() => {});
      await pollUntil('the restarted program to end', () => !isRunning(pid));
      const [fresh] = await pollUntil('a fresh instance', () => {
        const found = instancesOf(program, env.XDG_DATA_HOME);
        return found.length ? found : null;
      });
      check(fresh !== pid, 'app_restart started a fresh instance and ended this one', { pid, fresh });
      // Its web processes end by themselves once it is gone.
      const helpers = await pollUntil('its web processes', () => {
        const found = childrenOf(fresh);
        return found.length ? found : null;
      });
      process.kill(fresh, 'SIGTERM');
      await pollUntil('the fresh instance to end', () => [fresh, ...helpers].every((p) => !isRunning(p)));
    } finally {
      await webdriver(base, 'DELETE', s).catch(() => {});
    }

    await linkedFlow(base, newSession, env);

    // app_exit ends the program.
    const exiting = await newSession();
    try {
      await webdriver(base, 'POST', `${exiting.s}/url`, { url: 'kavrol://pos/' });
      await webdriver(base, 'POST', `${exiting.s}/execute/sync`, { script: FIRE_SCRIPT, args: ['app_exit'] }).catch(() => {});
      await pollUntil('the program to exit', () => !isRunning(exiting.pid));
      check(true, 'app_exit ended the program');
    } finally {
      await webdriver(base, 'DELETE', exiting.s).catch(() => {});
    }
    const local = join(profile, 'data', 'uz.kavrol.pos');
    check(existsSync(join(local, 'kavrol_pos.db')), 'the store was created in the profile');
    const log = readFileSync(join(local, 'logs', 'pos.log'), 'utf8');
    check(/ UTC \[info\] gui test: bridge  ok\n/.test(log), 'app_log wrote its line', log);
  } finally {
    for (const child of started.reverse()) {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    }
    // WebKit's helper processes of the last instance may still be writing their caches.
    rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  }
}

// The terminal linked to hub-dev from inside the program, on its encrypted
// store: link by code, snapshot, PIN sign-in, an order event pushed and
// stored by the hub.
const HUB_ADMIN_TOKEN = 'gui-test';

async function startHub() {
  const port = await freePort();
  const root = join(import.meta.dirname, '..', '..');
  const hub = start(process.execPath, [join(root, 'hub-dev', 'src', 'server.mjs')], {
    env: {
      ...process.env,
      KAVROL_HUB_HOST: '127.0.0.1',
      KAVROL_HUB_PORT: String(port),
      KAVROL_HUB_ADMIN_TOKEN: HUB_ADMIN_TOKEN,
      KAVROL_WASM_DIR: process.env.KAVROL_WASM_DIR ?? join(root, 'build', 'wasm', 'core', 'wasm'),
    },
  });
  const url = `http://127.0.0.1:${port}`;
  await pollUntil('hub-dev', async () => (await fetch(`${url}/__admin/state`, { headers: { 'x-admin-token': HUB_ADMIN_TOKEN } })).ok);
  const admin = async (method, path, body) => {
    const r = await fetch(url + path, {
      method,
      headers: { 'x-admin-token': HUB_ADMIN_TOKEN, 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return r.json();
  };
  return { hub, url, admin };
}

async function linkedFlow(base, newSession, env) {
  const { hub, url, admin } = await startHub();
  const { s } = await newSession();
  const execute = (script, scriptArgs = []) => webdriver(base, 'POST', `${s}/execute/sync`, { script, args: scriptArgs });
  // Inputs are filled and buttons pressed as the page's own events.
  const present = (css) => execute('return document.querySelector(arguments[0]) !== null', [css]);
  const type = (css, text) =>
    execute(
      `const input = document.querySelector(arguments[0]);
       input.value = arguments[1];
       input.dispatchEvent(new Event('input', { bubbles: true }));`,
      [css, text],
    );
  const click = (css) => execute('document.querySelector(arguments[0]).click()', [css]);
  const bodyText = () => execute('return document.body ? document.body.innerText : ""');
  try {
    // A device without credentials and without queued events of the earlier checks.
    await webdriver(base, 'POST', `${s}/url`, { url: 'kavrol://pos/' });
    await execute(
      `const call = (cmd, args) => window.webkit.messageHandlers.kavrol.postMessage({ cmd, args });
       return call('db_peek_queue', { limit: 1000 })
         .then((text) => call('db_ack_queue', { ids: JSON.parse(text).map((e) => e.id) }))
         .then(() => call('db_set_meta', { key: 'device', value: null }))`,
    );
    await webdriver(base, 'POST', `${s}/url`, { url: 'kavrol://pos/' });
    await pollUntil('the link screen', () => present('[data-testid="connection-code"]'));
    const { code } = await admin('POST', '/__admin/enrollment-codes', {});
    await type('[data-testid="server-address"]', url);
    await type('[data-testid="connection-code"]', code);
    await click('.link-form button.primary');
    // A linked terminal has an idle lock: its sign-in screen waits until tapped.
    const waiting = await pollUntil('the waiting screen after the snapshot', () => present('[data-testid="signin-waiting"]')).catch(() => false);
    check(waiting, 'linked to hub-dev by code from inside the program, the snapshot loaded', await bodyText().catch(String));
    await serviceMenu(execute, present, click, bodyText);
    await click('.waiting-surface');
    const keypad = await pollUntil('the PIN keypad', async () => (await bodyText()).includes('PIN kodingizni kiriting')).catch(() => false);
    check(keypad, 'a tap on the waiting screen shows the PIN keypad');
    for (const d of '2222') await click(`.keypad button[data-key="${d}"]`);
    const signedIn = await pollUntil('the signed-in hall', async () => (await bodyText()).includes('Jasur Toshmatov')).catch(() => false);
    check(signedIn, 'signed in by PIN on the linked terminal');
    const orderId = await execute(
      `const id = crypto.randomUUID(), orderId = crypto.randomUUID();
       window.__kavrolQueue.push({ id, type: 'order.created', aggregate_type: 'order', aggregate_id: orderId,
         occurred_at: new Date().toISOString(), idempotency_key: id, employee_id: arguments[0],
         payload: { check_id: crypto.randomUUID(), guest_count: 2, server_id: arguments[0], table_ids: [arguments[1]] } });
       return orderId;`,
      ['0193b7a2-0000-7000-8000-000000000002', '497122ce-eeb3-5bda-bbf2-b8e71a47c7a0'],
    );
    const stored = await pollUntil('the hub to store the order event', async () => {
      const { events = [] } = await admin('GET', '/__admin/events');
      return events.filter((e) => e.aggregate_id === orderId).length || null;
    }).catch(() => 0);
    check(stored === 1, 'an order event pushed from the program is stored once by the hub', stored);
    const db = readFileSync(join(env.XDG_DATA_HOME, 'uz.kavrol.pos', 'kavrol_pos.db'));
    check(!db.subarray(0, 16).toString('latin1').startsWith('SQLite format 3'), 'the store on disk is encrypted');
  } finally {
    await webdriver(base, 'DELETE', s).catch(() => {});
    hub.kill('SIGTERM');
  }
}

// Inside the program a 3 s press on the brand picture opens the service menu; a
// wrong manager PIN keeps its prompt open with error dots.
async function serviceMenu(execute, present, click, bodyText) {
  await execute(`document.querySelector('[data-testid="brand-picture"]').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }))`);
  await new Promise((r) => setTimeout(r, 2000));
  check(!(await present('.service-menu')), 'no service menu before the press has lasted 3 s');
  const opened = await pollUntil('the service menu', () => present('.service-menu')).catch(() => false);
  check(opened && (await bodyText()).includes('Xizmat menyusi'), 'a 3 s press on the brand picture opens the service menu');
  await execute(`[...document.querySelectorAll('.service-menu button')].find((b) => b.textContent === 'Qayta yuklash (menejer PIN)').click()`);
  for (const d of '9999') await click(`.service-menu .keypad button[data-key="${d}"]`);
  const wrong = await pollUntil('error dots', () => present('.service-menu .pin-dots.pin-wrong')).catch(() => false);
  check(wrong, 'a wrong manager PIN in the service menu shows error dots and restarts nothing');
  await execute(`[...document.querySelectorAll('.service-menu button')].find((b) => b.textContent === 'Bekor qilish').click()`);
  await execute(`[...document.querySelectorAll('.service-menu button')].find((b) => b.textContent === 'Yopish').click()`);
  check(!(await present('.service-menu')), 'the service menu closes');
}

const watchdog = setTimeout(() => {
  console.log('FAILED: the GUI test took longer than 150 s');
  for (const child of started) child.kill('SIGKILL');
  process.exit(1);
}, 150000);

main()
  .then(() => {
    clearTimeout(watchdog);
    if (!BENCH) console.log(failures === 0 ? 'gui test passed' : `gui test: ${failures} failed`);
    process.exit(failures === 0 ? 0 : 1);
  })
  .catch((e) => {
    clearTimeout(watchdog);
    console.log(`FAILED: ${e.stack ?? e}`);
    for (const child of started) if (child.exitCode === null) child.kill('SIGKILL');
    process.exit(1);
  });
