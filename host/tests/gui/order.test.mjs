// An order taken through the screens of the real window, linked to hub-dev,
// on the encrypted store: a waiter opens table 5 for 3 guests while the hub
// is away, takes three dishes (one with a required choice) and sends them.
// The events wait in the store's queue until the hub is back, then reach it
// once each. Pictures of the order screen and the floor plan are kept under
// build/test-results/screenshots.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { ROOT, startDriver } from './driver.mjs';
import { startHub } from './hub.mjs';
import { linkAndSignIn, tableTile } from './terminal.mjs';
import { waitFor } from './wait.mjs';

const SHOTS = join(ROOT, 'build', 'test-results', 'screenshots');
// hub-dev serves the development menu and hall: the ids of what is tapped.
const demo = (name) => JSON.parse(readFileSync(join(ROOT, 'web', 'src', 'dev', 'demo', name), 'utf8'));
const TABLE_5 = demo('floor.json').tables.find((t) => t.label === '5').id;
const dishId = (name) => demo('menu.json').items.find((i) => i.name.uz === name).id;
const WAITER = { pin: '2222', id: '0193b7a2-0000-7000-8000-000000000002', name: 'Jasur Toshmatov' };

// Elements found by their visible text, as a person finds them.
const dish = (name) => `//*[@data-testid="dish-grid"]//button[.//*[@class="dish-name" and .="${name}"]]`;
const inDialog = (text) => `//*[@role="dialog"]//button[starts-with(normalize-space(.), "${text}")]`;
const ROWS = '[data-testid="check-rows"] .check-row';
const SEND = '.check-send button.send';

describe('an order taken in the real window', () => {
  let driver;
  let hub;
  let window;
  const text = (css) => window.execute('return document.querySelector(arguments[0])?.textContent ?? null', [css]);
  const count = (css) => window.execute('return document.querySelectorAll(arguments[0]).length', [css]);
  const queued = async () => (await window.bridge([['db_peek_queue', { limit: 100 }]]))[0].ok;
  const hubEvents = async (orderId) =>
    (await hub.admin('GET', '/__admin/events')).events.filter((e) => e.aggregate_id === orderId);
  // The screen as it opens: scrolled to the top, its fonts in.
  const shoot = async (name) => {
    await window.execute('scrollTo(0, 0)');
    await window.executeAsync('document.fonts.ready.then(() => arguments[arguments.length - 1]())');
    mkdirSync(SHOTS, { recursive: true });
    writeFileSync(join(SHOTS, `${name}.png`), await window.screenshot());
  };
  let orderId;

  before(async () => {
    [driver, hub] = await Promise.all([startDriver(), startHub()]);
    window = await driver.openWindow();
    const { code } = await hub.admin('POST', '/__admin/enrollment-codes', {});
    await linkAndSignIn(window, hub.url, code, WAITER.pin);
    assert.match(await window.bodyText(), new RegExp(WAITER.name));
  });
  after(async () => {
    await window?.close();
    await Promise.all([driver?.stop(), hub?.stop()]);
  });

  it('opens table 5 for 3 guests and takes dishes while the hub is away', async () => {
    await hub.admin('POST', '/__admin/fault', { fault: 'offline' });
    await waitFor(() => window.present('[data-connection="no-hub"]'), 'the terminal to see the hub away');
    // The notes about the missing hub push the hall down; tap once they stand.
    await waitFor(() => window.present('[data-testid="connection-strip"]'), 'the note about the hub');
    await waitFor(() => window.present('[data-testid="only-this-terminal"]'), "the note on the hall's orders");
    await window.executeAsync('requestAnimationFrame(() => requestAnimationFrame(arguments[arguments.length - 1]))');
    await window.tap(tableTile('5'), 'xpath');
    await waitFor(() => window.present('[role="dialog"][aria-label="Stol 5 · Mehmonlar soni"]'), 'guests');
    await window.tap('[role="dialog"] [data-guests="3"]');
    await waitFor(() => window.present('[data-testid="order-screen"]'), 'the order screen');
    assert.equal(await text('.topbar .order-title'), 'Stol 5 · 3\u00A0mehmon');

    await window.tap(dish('Achchiq-chuchuk'), 'xpath');
    await window.tap(dish('Toshkent salati'), 'xpath');
    // The steak, found by search, asks for its doneness before it is added.
    await window.type('.dish-search', 'bif');
    await waitFor(async () => (await count('.dish-card')) === 1, 'the search to leave one dish');
    await window.tap(dish('Bifshteks'), 'xpath');
    await waitFor(() => window.present('[role="dialog"][aria-label="Bifshteks"]'), 'the choice dialog');
    const addDisabled = () =>
      window.execute('return document.querySelector(\'[role="dialog"] button.primary\').disabled');
    assert.equal(await addDisabled(), true, 'the steak can be added before its doneness is chosen');
    await window.tap(inDialog('Oʻrtacha'), 'xpath');
    assert.equal(await addDisabled(), false);
    await window.tap(inDialog('Chekka qoʻshish'), 'xpath');
    await waitFor(async () => !(await window.present('[role="dialog"]')), 'the choice dialog to close');

    assert.equal(await count(ROWS), 3);
    // The salads go now; the steak's course waits on its timer.
    assert.equal(await text(SEND), 'Oshxonaga yuborish · 2');
    await window.tap(SEND);
    await waitFor(() => window.present(`${ROWS}[data-status="sent"]`), 'the salads to show as sent');
  });

  it('keeps every event of the order queued in the store while the hub is away', async () => {
    const expected = [
      'course.fired',
      'course.scheduled',
      'order.created',
      'order.fired',
      'order.line_added',
      'order.line_added',
      'order.line_added',
    ];
    // The queue writes its batch 60 ms after a tap; the steak's course fires on the next second.
    const events = await waitFor(async () => {
      const list = await queued();
      return JSON.stringify(list.map((e) => e.type).sort()) === JSON.stringify(expected) && list;
    }, 'the order events in the queue');
    const created = events.find((e) => e.type === 'order.created');
    orderId = created.aggregate_id;
    assert.ok(events.every((e) => e.aggregate_id === orderId && e.employee_id === WAITER.id));
    assert.equal(created.payload.guest_count, 3);
    assert.deepEqual(created.payload.table_ids, [TABLE_5]);
    const added = events.filter((e) => e.type === 'order.line_added').map((e) => e.payload);
    assert.deepEqual(
      added.map((p) => p.menu_item_id).sort(),
      ['Achchiq-chuchuk', 'Toshkent salati', 'Bifshteks'].map(dishId).sort(),
    );
    const steak = added.find((p) => p.menu_item_id === dishId('Bifshteks'));
    assert.deepEqual(
      steak.modifiers.map((m) => m.name),
      ['Oʻrtacha'],
    );
    const fired = events.find((e) => e.type === 'order.fired').payload.line_ids;
    assert.deepEqual(
      [...fired].sort(),
      added
        .filter((p) => p !== steak)
        .map((p) => p.line_id)
        .sort(),
    );
  });

  it('sends the queue once the hub is back: each event stored once, the store left with none', async () => {
    assert.ok(orderId, 'no order was queued');
    const ids = (await queued()).map((e) => e.id).sort();
    await hub.admin('POST', '/__admin/fault', { fault: 'clear' });
    await waitFor(async () => (await window.bridge([['db_queue_size']]))[0].ok === 0, 'the queue to empty');
    const stored = await hubEvents(orderId);
    assert.deepEqual(stored.map((e) => e.id).sort(), ids);
    const { tickets } = await hub.admin('GET', `/__admin/tickets?order_id=${orderId}`);
    const added = stored.filter((e) => e.type === 'order.line_added').map((e) => e.payload.line_id);
    assert.deepEqual(
      tickets
        .filter((t) => t.kind === 'kitchen')
        .flatMap((t) => t.line_ids)
        .sort(),
      added.sort(),
    );
  });

  it('shows the sent order, and table 5 taken on the floor plan', async () => {
    await waitFor(() => window.present('[data-connection="online"]'), 'the terminal to see the hub again');
    await waitFor(async () => (await count(`${ROWS}[data-status="sent"]`)) === 3, 'every row sent');
    await shoot('window-order-tablet-light');
    // At the tablet's scale the screen fits the window (within the pixel the
    // zoomed height rounds to): the totals and the send button are in view.
    const [scrollHeight, height] = await window.execute('return [document.documentElement.scrollHeight, innerHeight]');
    assert.ok(scrollHeight <= height + 1, `the page is ${scrollHeight} high in a window of ${height}`);
    await window.tap('.topbar .back');
    await waitFor(() => window.present('[data-testid="plan"]'), 'the floor plan');
    const state = await window.execute(
      `return document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null)
         .singleNodeValue?.dataset.state ?? null`,
      [tableTile('5')],
    );
    assert.equal(state, 'occupied');
    await shoot('window-floor-plan-light');
  });
});
