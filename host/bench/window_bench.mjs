// The real kavrol-pos window under Xvfb: bridge round trips measured from the
// page, the boot of a linked terminal from the encrypted store on a busy
// evening (1,000 dishes, 2,500 queued events), and tap to painted frame on the
// order screen of a terminal linked to a hub on such an evening (1,000 dishes,
// 60 open orders).
//
//   node window_bench.mjs --program PATH [--calls N]
import { parseArgs } from 'node:util';
import { benchEvents, benchFloor, benchMenu } from '../../web/bench/benchData.mjs';
import { DISH_CARDS, startBusyHub, TABLE_LABEL, WAITER_PIN } from '../../web/bench/busyHub.mjs';
import { DISH_TAP_GOAL, FRAME_PROBE, summary } from '../../web/bench/tapToFrame.mjs';
import { startDriver } from '../tests/gui/driver.mjs';
import { assertStored, UNREACHABLE_LINK } from '../tests/gui/storeData.mjs';
import { linkAndSignIn, tableTile } from '../tests/gui/terminal.mjs';
import { waitFor } from '../tests/gui/wait.mjs';

const { values } = parseArgs({ options: { program: { type: 'string' }, calls: { type: 'string', default: '2000' } } });
const CALLS = Number(values.calls);
if (!values.program || !Number.isInteger(CALLS) || CALLS < 1) {
  console.error('usage: node window_bench.mjs --program PATH [--calls N]');
  process.exit(2);
}
const BOOTS = 7;
const TAP_ROUNDS = 60;

// `count` awaited calls of one command in a row, after 20 to warm up. The
// page's clock is coarse (1 ms): the whole run is timed.
const ROUND_TRIPS = `
  const done = arguments[arguments.length - 1];
  const [cmd, args, count] = arguments[0];
  const post = () => window.webkit.messageHandlers.kavrol.postMessage({ cmd, args });
  (async () => {
    for (let i = 0; i < 20; i++) await post();
    const t0 = performance.now();
    for (let i = 0; i < count; i++) await post();
    done((performance.now() - t0) / count);
  })();`;

const driver = await startDriver(values.program);
try {
  const window = await driver.openWindow();
  const meanOf = (cmd, args, count) => window.executeAsync(ROUND_TRIPS, [[cmd, args, count]]);
  for (const [cmd, args] of [
    ['db_open', {}],
    ['db_get_meta', { key: 'device' }],
  ]) {
    console.log(
      `bridge round trip ${cmd}: ${(await meanOf(cmd, args, CALLS)).toFixed(3)} ms per call (${CALLS} calls in a row)`,
    );
  }
  assertStored(
    await window.bridge([
      ['db_save_menu', { menu: benchMenu() }],
      ['db_save_floor', benchFloor()],
      ['db_enqueue_events', { events: benchEvents() }],
      ...UNREACHABLE_LINK,
    ]),
  );
  const peek = await meanOf('db_peek_queue', { limit: 2500 }, 10);
  console.log(`bridge round trip db_peek_queue of 2,500 events: ${peek.toFixed(1)} ms per call`);
  const boots = [];
  for (let i = 0; i < BOOTS; i++) {
    await window.load();
    boots.push((await waitFor(() => window.bootMeasure(), 'the boot measure')).duration);
  }
  boots.sort((a, b) => a - b);
  console.log(
    `boot from the host's store (1,000 dishes, 2,500 queued events): median ${boots[(BOOTS - 1) / 2].toFixed(1)} ms, ` +
      `fastest ${boots[0].toFixed(1)} ms, slowest ${boots[BOOTS - 1].toFixed(1)} ms (${BOOTS} page loads)`,
  );
  await window.close();
} finally {
  await driver.stop();
}

// A fresh window (its own profile) linked to the busy evening's hub: the waiter
// opens the order of table 1 and taps two dishes in turn, each tap a new line.
const hub = await startBusyHub();
const tapDriver = await startDriver(values.program).catch(async (e) => {
  await hub.close();
  throw e;
});
try {
  const window = await tapDriver.openWindow();
  await linkAndSignIn(window, hub.url, await hub.code(), WAITER_PIN);
  await window.tap(tableTile(TABLE_LABEL), 'xpath');
  await waitFor(() => window.present('[data-testid="order-screen"]'), 'the order screen');
  // Each tap adds one portion to its card's count: the figures are of taps that did their work.
  const counts = () =>
    window.execute(
      `return arguments[0].map((d) => Number(document.querySelector(d).querySelector('.dish-count')?.textContent ?? 0))`,
      [DISH_CARDS],
    );
  const before = await counts();
  await window.execute(FRAME_PROBE);
  for (let i = 0; i < TAP_ROUNDS; i++) for (const dish of DISH_CARDS) await window.tap(dish);
  const taps = TAP_ROUNDS * DISH_CARDS.length;
  const samples = await waitFor(async () => {
    const frames = await window.execute('return window.__tapFrames');
    return frames.length >= taps && frames;
  }, 'the frames of the taps');
  const after = await counts();
  if (after.some((n, i) => n !== before[i] + TAP_ROUNDS))
    throw new Error(`taps lost: ${before} -> ${after} after ${TAP_ROUNDS} rounds`);
  console.log(
    `tap to frame, dish to new line (1,000 dishes, 60 open orders), real window: ${summary(samples, DISH_TAP_GOAL)}`,
  );
  await window.close();
} finally {
  await tapDriver.stop();
  await hub.close();
}
