// The real kavrol-pos window driven over W3C WebDriver: a private X display
// (Xvfb and a window manager, which full screen needs), WebKitWebDriver
// launching the program with `--automation` on a profile folder of its own,
// and a window (one WebDriver session) with the calls tests make on it.
import { mkdirSync, mkdtempSync, realpathSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { childrenOf, endProfile, executableOf, start, stop } from './processes.mjs';
import { waitFor } from './wait.mjs';

export const ROOT = join(import.meta.dirname, '..', '..', '..');
export const POS_URL = 'kavrol://pos/';

// The program under test: ctest names its build tree's; by hand, the native tree's.
export function programPath() {
  const path = process.env.KAVROL_POS_PROGRAM ?? join(ROOT, 'build', 'native', 'host', 'kavrol-pos');
  try {
    return realpathSync(path);
  } catch {
    throw new Error(`program not found: ${path} (build the kavrol_pos target first)`);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
      server.close(() => resolve(port));
    });
  });
}

// No WebDriver call waits longer than this: a program or driver that stopped
// answering fails the test instead of hanging it.
const REQUEST_TIMEOUT_MS = 60_000;

async function request(url, method, body) {
  let response;
  try {
    response = await fetch(url, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
    });
  } catch (e) {
    const why =
      e.name === 'TimeoutError' ? `no answer within ${REQUEST_TIMEOUT_MS} ms` : (e.cause?.message ?? e.message);
    throw new Error(`WebDriver ${method} ${new URL(url).pathname}: ${why}`, { cause: e });
  }
  const answer = await response.json();
  if (!response.ok) {
    const { error, message } = answer.value ?? {};
    throw new Error(`WebDriver ${method} ${new URL(url).pathname}: ${error ?? response.status}: ${message ?? ''}`);
  }
  return answer.value;
}

// Display, window manager and WebKitWebDriver for one test file, on a fresh
// profile (home, data, config, cache and runtime folders). `options.env` adds
// to the program's environment; `options.prepare(env)` runs once the profile
// exists and answers the program to launch instead.
export async function startDriver(program = programPath(), options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'kavrol-gui-'));
  const started = [];
  const stopAll = async () => {
    for (const child of started.reverse()) await stop(child);
    // An instance the driver did not launch, or WebKit's helper processes of
    // the last one, may still be writing their caches.
    await endProfile(join(profile, 'data'));
    rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  };
  try {
    const runtimeDir = join(profile, 'run');
    mkdirSync(runtimeDir, { mode: 0o700 });
    const xvfb = await start('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
      extraStdio: ['pipe'],
    });
    started.push(xvfb);
    let displayText = '';
    xvfb.stdio[3]?.on('data', (chunk) => (displayText += chunk));
    const display = await waitFor(
      () => displayText.includes('\n') && `:${displayText.trim()}`,
      'Xvfb to name its display',
    );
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
      ...options.env,
    };
    if (options.prepare) program = await options.prepare(env);
    started.push(await start('matchbox-window-manager', ['-use_titlebar', 'no'], { env }));
    const port = await freePort();
    const webdriver = await start('WebKitWebDriver', [`--port=${port}`], { env });
    started.push(webdriver);
    const base = `http://127.0.0.1:${port}`;
    await waitFor(async () => (await request(`${base}/status`, 'GET')).ready, 'WebKitWebDriver to be ready');
    const launched = new Set();
    return {
      program,
      env,
      // The program's own folder: store, key, logs.
      dataDir: join(env.XDG_DATA_HOME, 'uz.kavrol.pos'),
      // Launches the program (or `binary`) in a new session and shows the embedded page.
      async openWindow(binary = program) {
        const session = await request(`${base}/session`, 'POST', {
          capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
        });
        const window = new Window(`${base}/session/${session.sessionId}`);
        try {
          // The instance this session launched: the driver's child not seen before.
          window.pid = childrenOf(webdriver.pid).find((p) => executableOf(p) === binary && !launched.has(p));
          if (window.pid === undefined)
            throw new Error("the program the session launched is not among the driver's children");
          launched.add(window.pid);
          await window.load();
        } catch (e) {
          await window.close();
          throw e;
        }
        return window;
      },
      stop: stopAll,
    };
  } catch (e) {
    await stopAll();
    throw e;
  }
}

// Bridge calls from the page, as the page's own client makes them (answers
// arrive as JSON text): each call gives { ok: value } or { error: message }.
const BRIDGE_SCRIPT = `
  const done = arguments[arguments.length - 1];
  const call = (cmd, args) =>
    window.webkit.messageHandlers.kavrol.postMessage(args === undefined ? { cmd } : { cmd, args })
      .then((text) => ({ ok: JSON.parse(text) }), (e) => ({ error: String(e && e.message !== undefined ? e.message : e) }));
  (async () => {
    const results = [];
    for (const [cmd, args] of arguments[0]) results.push(await call(cmd, args));
    done(results);
  })();`;

// The point in the window where a tap reaches the element, scrolled into view
// first as a person would scroll to it. The web view's own zoom (the interface
// scale) makes page units differ from the window's, which the driver's
// pointer speaks: the point is scaled back. Where a CSS zoom on the root
// stands in for it, WebKit gives an element's box in unzoomed page units less
// the scroll in screen units, so the box's centre is tried as it is and as
// WebKit means it; the one that hits the element wins. The driver's own
// element click takes the box as it is and misses.
const TAP_POINT = `
  const [selector, using] = arguments;
  const element = using === 'xpath'
    ? document.evaluate(selector, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue
    : document.querySelector(selector);
  if (!element) throw new Error('nothing matches ' + selector);
  element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  const box = element.getBoundingClientRect();
  const zoom = Number(getComputedStyle(document.documentElement).zoom) || 1;
  const centre = [box.left + box.width / 2, box.top + box.height / 2];
  const zoomed = [(centre[0] + scrollX) * zoom - scrollX, (centre[1] + scrollY) * zoom - scrollY];
  for (const [x, y] of [centre, zoomed].map((p) => p.map(Math.round))) {
    const hit = document.elementFromPoint(x, y);
    if (hit && element.contains(hit)) {
      const viewZoom = outerWidth / innerWidth;
      return { x: Math.round(x * viewZoom), y: Math.round(y * viewZoom) };
    }
  }
  throw new Error(selector + ' is covered or out of view');`;

// One session: the program's window, its process id, and the page in it.
class Window {
  constructor(session) {
    this.session = session;
    this.pid = undefined;
  }

  async load(url = POS_URL) {
    await request(`${this.session}/url`, 'POST', { url });
    await waitFor(async () => (await this.execute('return document.readyState')) === 'complete', `${url} to load`);
  }

  execute(script, args = []) {
    return request(`${this.session}/execute/sync`, 'POST', { script, args });
  }

  executeAsync(script, args = []) {
    return request(`${this.session}/execute/async`, 'POST', { script, args });
  }

  // Runs [cmd, args] pairs one after another; see BRIDGE_SCRIPT.
  bridge(calls) {
    return this.executeAsync(BRIDGE_SCRIPT, [calls]);
  }

  // Hands [cmd, args] pairs over in one go without waiting for their answers:
  // for commands whose answer never comes because the program ends.
  async fire(calls) {
    await this.execute(
      `for (const [cmd, args] of arguments[0])
         window.webkit.messageHandlers.kavrol.postMessage(args === undefined ? { cmd } : { cmd, args });
       return true`,
      [calls],
    ).catch(() => {});
  }

  // The page's measure of its boot from the store, once it has booted.
  bootMeasure() {
    return this.execute(
      "const m = performance.getEntriesByName('kavrol:boot')[0]; return m ? { duration: m.duration, detail: m.detail } : null",
    );
  }

  // Inputs are filled and buttons pressed as the page's own events.
  present(css) {
    return this.execute('return document.querySelector(arguments[0]) !== null', [css]);
  }

  type(css, text) {
    return this.execute(
      `const input = document.querySelector(arguments[0]);
       input.value = arguments[1];
       input.dispatchEvent(new Event('input', { bubbles: true }));`,
      [css, text],
    );
  }

  click(css) {
    return this.execute('document.querySelector(arguments[0]).click()', [css]);
  }

  // A real tap by the driver's input (pointer down and up at the element's
  // centre, then the click), where `click` only calls the element's click().
  // The element is found by CSS, or by XPath (`using` 'xpath') to match a text.
  async tap(selector, using = 'css') {
    const { x, y } = await this.execute(TAP_POINT, [selector, using]);
    const finger = [
      { type: 'pointerMove', duration: 0, origin: 'viewport', x, y },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ];
    await request(`${this.session}/actions`, 'POST', {
      actions: [{ type: 'pointer', id: 'finger', parameters: { pointerType: 'mouse' }, actions: finger }],
    });
  }

  // Clicks the button inside `css` whose text is exactly `text`.
  clickButton(css, text) {
    return this.execute(
      `const button = [...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.textContent === arguments[1]);
       if (!button) throw new Error('no button ' + JSON.stringify(arguments[1]) + ' in ' + arguments[0]);
       button.click();`,
      [css, text],
    );
  }

  bodyText() {
    return this.execute('return document.body ? document.body.innerText : ""');
  }

  async screenshot() {
    return Buffer.from(await request(`${this.session}/screenshot`, 'GET'), 'base64');
  }

  // Ends the session (and with it the program, if it is still running).
  async close() {
    await request(this.session, 'DELETE').catch(() => {});
  }
}
