// The real window as a terminal linked to hub-dev, on its encrypted store:
// link by code and snapshot, the service menu behind a 3 s press, PIN
// sign-in, and an order event pushed and stored once by the hub.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDriver } from './driver.mjs';
import { startHub } from './hub.mjs';
import { instancesOf } from './processes.mjs';
import { waitFor } from './wait.mjs';

const SERVICE_MENU = '.service-menu';
// hub-dev's demo restaurant: the waiter's PIN, id and name, and a table.
const WAITER = { pin: '2222', id: '0193b7a2-0000-7000-8000-000000000002', name: 'Jasur Toshmatov' };
const TABLE_ID = '497122ce-eeb3-5bda-bbf2-b8e71a47c7a0';

describe('a terminal linked to hub-dev in the real window', () => {
  let driver;
  let hub;
  let window;
  const waitForText = (text, what) => waitFor(async () => (await window.bodyText()).includes(text), what);
  before(async () => {
    [driver, hub] = await Promise.all([startDriver(), startHub()]);
    window = await driver.openWindow();
  });
  after(async () => {
    await window?.close();
    await Promise.all([driver?.stop(), hub?.stop()]);
  });

  it('links by code from inside the program and shows the waiting screen once the snapshot is loaded', async () => {
    await waitFor(() => window.present('[data-testid="connection-code"]'), 'the link screen');
    const { code } = await hub.admin('POST', '/__admin/enrollment-codes', {});
    await window.type('[data-testid="server-address"]', hub.url);
    await window.type('[data-testid="connection-code"]', code);
    await window.click('.link-form button.primary');
    // A linked terminal has an idle lock: its sign-in screen waits until tapped.
    await waitFor(() => window.present('[data-testid="signin-waiting"]'), 'the waiting screen after the snapshot');
  });

  describe('the service menu', () => {
    it('opens on a 3 s press on the brand picture, not before', async () => {
      await window.execute(
        `document.querySelector('[data-testid="brand-picture"]').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }))`,
      );
      // The length of the press is what is tested here.
      await sleep(2_000);
      assert.equal(await window.present(SERVICE_MENU), false, 'a service menu before the press has lasted 3 s');
      await waitFor(() => window.present(SERVICE_MENU), 'the service menu');
      assert.match(await window.bodyText(), /Xizmat menyusi/);
    });

    it('keeps its prompt open with error dots on a wrong manager PIN and restarts nothing', async () => {
      await window.clickButton(SERVICE_MENU, 'Qayta yuklash (menejer PIN)');
      for (const d of '9999') await window.click(`${SERVICE_MENU} .keypad button[data-key="${d}"]`);
      await waitFor(() => window.present(`${SERVICE_MENU} .pin-dots.pin-wrong`), 'error dots');
      assert.deepEqual(instancesOf(driver.program, driver.env.XDG_DATA_HOME), [window.pid]);
      await window.clickButton(SERVICE_MENU, 'Bekor qilish');
    });

    it('closes', async () => {
      await window.clickButton(SERVICE_MENU, 'Yopish');
      assert.equal(await window.present(SERVICE_MENU), false);
    });
  });

  it('shows the PIN keypad on a tap on the waiting screen', async () => {
    await window.click('.waiting-surface');
    await waitForText('PIN kodingizni kiriting', 'the PIN keypad');
  });

  it('signs in by PIN', async () => {
    for (const d of WAITER.pin) await window.click(`.keypad button[data-key="${d}"]`);
    await waitForText(WAITER.name, 'the signed-in hall');
  });

  it('pushes an order event that the hub stores once', async () => {
    const orderId = await window.execute(
      `const id = crypto.randomUUID(), orderId = crypto.randomUUID();
       window.__kavrolQueue.push({ id, type: 'order.created', aggregate_type: 'order', aggregate_id: orderId,
         occurred_at: new Date().toISOString(), idempotency_key: id, employee_id: arguments[0],
         payload: { check_id: crypto.randomUUID(), guest_count: 2, server_id: arguments[0], table_ids: [arguments[1]] } });
       return orderId;`,
      [WAITER.id, TABLE_ID],
    );
    const stored = async () =>
      (await hub.admin('GET', '/__admin/events')).events.filter((e) => e.aggregate_id === orderId).length;
    await waitFor(stored, 'the hub to store the order event');
    // The page acknowledges the push: nothing of it stays queued to be sent again.
    await waitFor(
      async () => (await window.bridge([['db_queue_size']]))[0].ok === 0,
      'the pushed event to leave the queue',
    );
    assert.equal(await stored(), 1);
  });
});
