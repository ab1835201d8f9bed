// Paper from the real window, counted at virtual printers: a sending prints
// one ticket per station through the hub; while the hub is away the terminal
// prints the tickets itself and the hub, once back, prints none of them
// again; a printer that refuses has its stations named in the banner; the
// bill comes out at the cash desk's printer. Then terminal-first delivery:
// the window writes the jobs another terminal queued on the hub, the other
// terminal's claim of the same job is refused, and a window killed in the
// middle of such a write does not write the job again after its restart
// until a person asks for it.
//
// What the printers received is kept, with a picture of each job, under
// build/test-results/print-paper/<printer>/.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { ROOT, startDriver } from './driver.mjs';
import { childrenOf, isRunning } from './processes.mjs';
import { startHubHere } from './printHub.mjs';
import { paperCli, startPrinters, writesHeldAt } from './printers.mjs';
import { secondTerminal } from './printTerminal.mjs';
import { linkAndSignIn, tableTile } from './terminal.mjs';
import { waitFor } from './wait.mjs';

const PAPER = join(ROOT, 'build', 'test-results', 'print-paper');
const MANAGER = { pin: '1111', name: 'Dilnoza Karimova' };
const CASHIER_PIN = '3333';

const dish = (name) => `//*[@data-testid="dish-grid"]//button[.//*[@class="dish-name" and .="${name}"]]`;
const button = (text) => `//button[normalize-space(.)="${text}"]`;
const ROWS = '[data-testid="check-rows"] .check-row';
const SEND = '.check-send button.send';

// A receipt of one dish, told apart by its name.
const receipt = (dishName) => ({
  template: 'receipt',
  lines: [{ text: dishName, qty: '1 ×', right: '35 000' }],
  cut: true,
});

describe('print delivery in the real window', () => {
  let driver;
  let hub;
  let printers;
  let window;
  let orderId;
  let second;
  let device;

  const count = (css) => window.execute('return document.querySelectorAll(arguments[0]).length', [css]);
  const meta = async (key) => (await window.bridge([['db_get_meta', { key }]]))[0].ok;
  const jobs = async () => (await hub.admin('GET', '/__admin/print/jobs')).jobs;
  const jobOf = async (id) => (await jobs()).find((j) => j.id === id);
  const kitchenTickets = async () =>
    (await hub.admin('GET', `/__admin/tickets?order_id=${orderId}`)).tickets.filter((t) => t.kind === 'kitchen');
  const paper = () => Object.fromEntries(['Kassa', 'Oshxona', 'Bar'].map((n) => [n, printers[n].jobs.length]));
  const hubAway = async () => {
    await hub.admin('POST', '/__admin/fault', { fault: 'offline' });
    await waitFor(() => window.present('[data-connection="no-hub"]'), 'the terminal to see the hub away');
  };
  // The hub back, the terminal's queue and its list of own prints told to
  // it, and one round of the hub's spooler over what it then holds.
  const hubBack = async () => {
    await hub.admin('POST', '/__admin/fault', { fault: 'clear' });
    await waitFor(async () => (await window.bridge([['db_queue_size']]))[0].ok === 0, 'the queue to empty');
    await waitFor(async () => (await meta('local_prints')) === null, 'the own prints to be told to the hub');
    await hub.admin('POST', '/__admin/print/spool');
  };
  const addDishes = async (food, drink) => {
    await window.tap(dish(food), 'xpath');
    await window.type('.dish-search', 'choy');
    await window.tap(dish(drink), 'xpath');
    await window.type('.dish-search', '');
  };
  const send = async () => {
    await window.tap(SEND);
    await waitFor(async () => (await count(`${ROWS}:not([data-status="sent"])`)) === 0, 'every dish sent');
  };

  before(async () => {
    hub = await startHubHere();
    driver = await startDriver();
    printers = await startPrinters(hub, PAPER, paperCli(driver.program));
    window = await driver.openWindow();
    const { code } = await hub.admin('POST', '/__admin/enrollment-codes', {});
    await linkAndSignIn(window, hub.url, code, MANAGER.pin);
    assert.match(await window.bodyText(), new RegExp(MANAGER.name));
    device = JSON.parse(await meta('device'));
  });
  after(async () => {
    await window?.close();
    await Promise.all([driver?.stop(), hub?.stop(), printers?.close()]);
    if (printers) {
      console.log(`print artefacts in ${PAPER}:`);
      for (const name of ['Kassa', 'Oshxona', 'Bar'])
        for (const job of printers[name].jobs) console.log(`  ${job.png ?? `${job.bin} (${job.error})`}`);
    }
  });

  it('sends an order: the hub prints one ticket per station', async () => {
    await window.tap(tableTile('2'), 'xpath');
    await window.tap('[role="dialog"] [data-guests="2"]');
    await waitFor(() => window.present('[data-testid="order-screen"]'), 'the order screen');
    await addDishes('Achchiq-chuchuk', 'Koʻk choy');
    await send();
    await waitFor(() => printers.Oshxona.jobs.length === 1 && printers.Bar.jobs.length === 1, 'a ticket at each');
    const ticketJobs = (await jobs()).filter((j) => j.kind === 'kitchen');
    assert.equal(ticketJobs.length, 2);
    orderId = ticketJobs[0].source_ref;
    assert.deepEqual(
      (await kitchenTickets()).map((t) => t.station_id).sort(),
      ['bar', 'kitchen'],
      'one ticket per station',
    );
    assert.ok(ticketJobs.every((j) => j.status === 'done' && !j.printed_locally));
    assert.deepEqual(paper(), { Kassa: 0, Oshxona: 1, Bar: 1 });
  });

  it('prints the next sending itself while the hub is away; the hub, back, prints none of it again', async () => {
    assert.ok(orderId, 'no order was sent');
    await hubAway();
    await addDishes('Toshkent salati', 'Qora choy');
    await send();
    await waitFor(() => printers.Oshxona.jobs.length === 2 && printers.Bar.jobs.length === 2, 'the tickets here');
    const own = await waitFor(async () => {
      const list = JSON.parse((await meta('local_prints')) ?? '[]');
      return list.length === 2 && list;
    }, 'both tickets in the list of own prints');
    assert.deepEqual(
      own.map((e) => e.kind),
      ['kitchen', 'kitchen'],
    );

    await hubBack();
    const tickets = await kitchenTickets();
    assert.equal(tickets.length, 4, 'the hub planned the second sending too');
    const second = tickets.filter((t) => own.some((e) => e.jobId === t.ticket_id));
    assert.equal(second.length, 2, 'the terminal printed under the ids the hub planned');
    for (const t of second) {
      const job = await jobOf(t.ticket_id);
      assert.deepEqual([job.status, job.printed_locally], ['done', true]);
    }
    assert.deepEqual(paper(), { Kassa: 0, Oshxona: 2, Bar: 2 });
  });

  it('names the stations of a printer that refuses; the hub prints their ticket once both are back', async () => {
    await printers.Bar.setBehaviour('refuse');
    await hubAway();
    await addDishes('Olivye', 'Limonli choy');
    await send();
    const banner = '[data-testid="kitchen-not-printed"]';
    await waitFor(() => window.present(banner), 'the banner of stations without paper');
    const text = await window.execute('return document.querySelector(arguments[0]).innerText', [banner]);
    assert.match(text, /Oshxona cheki chiqmadi/);
    assert.match(text, /Bu stansiyalar buyurtmani bilmayapti — borib oʻzingiz ayting: Bar$/m);
    await waitFor(() => printers.Oshxona.jobs.length === 3, 'the kitchen ticket here');
    assert.deepEqual(paper(), { Kassa: 0, Oshxona: 3, Bar: 2 });

    await printers.Bar.setBehaviour('accept');
    await hubBack();
    await waitFor(() => printers.Bar.jobs.length === 3, 'the hub to print the bar ticket');
    await hub.admin('POST', '/__admin/print/spool');
    assert.deepEqual(paper(), { Kassa: 0, Oshxona: 3, Bar: 3 });
    await window.clickButton(banner, 'Tushunarli');
    assert.equal(await window.present(banner), false);
  });

  it("puts the bill on the cash desk's paper", async () => {
    await window.tap(button('Hisob'), 'xpath');
    await window.tap(button('Hisobni chop etish'), 'xpath');
    await waitFor(async () => (await window.bodyText()).includes('Chek chiqdi'), 'the bill to show as printed', 20_000);
    const [bill] = await printers.Kassa.waitForJobs(1);
    assert.equal(bill.error, null);
    assert.ok(bill.png, 'the bill was drawn');
    assert.ok(bill.paper_mm > 40, `the bill is ${bill.paper_mm} mm long`);
    assert.deepEqual(paper(), { Kassa: 1, Oshxona: 3, Bar: 3 });
    await window.tap(button('Yopish'), 'xpath');
  });

  describe('terminal-first delivery', () => {
    let first;
    let unsure;

    // The switch reaches the window only as a realtime message; after the
    // hub's offline spells the channel may still be reconnecting.
    const listening = () =>
      hub.hub.realtime.servers.some((io) =>
        ['/', '/api'].some((name) =>
          [...io.of(name).sockets.values()].some(
            (socket) =>
              socket.data.deviceId === device.deviceId && socket.rooms.has(`location:${hub.hub.state.location.id}`),
          ),
        ),
      );

    before(async () => {
      await waitFor(listening, "the window's realtime channel");
      await hub.admin('POST', '/__admin/print/delivery', { print_delivery: 'pos' });
      second = await secondTerminal(hub, CASHIER_PIN);
    });

    // No terminal is the print bridge yet, and the hub does not write in this
    // delivery: whatever paper comes out is the window's own.
    it('prints its own sending first; the hub does not print it again', async () => {
      const before = new Set((await kitchenTickets()).map((t) => t.ticket_id));
      await addDishes('Grek salati', 'Koʻk choy');
      await send();
      await waitFor(() => printers.Oshxona.jobs.length === 4 && printers.Bar.jobs.length === 4, 'the tickets here');
      await waitFor(async () => (await meta('local_prints')) === null, 'the own prints to be told to the hub');
      const fresh = await waitFor(async () => {
        const list = (await kitchenTickets()).filter((t) => !before.has(t.ticket_id));
        return list.length === 2 && list;
      }, 'the hub to plan the sending');
      for (const t of fresh) {
        const job = await jobOf(t.ticket_id);
        assert.deepEqual([job.status, job.printed_locally], ['done', true]);
      }
      await hub.admin('POST', '/__admin/print/spool');
      assert.deepEqual(paper(), { Kassa: 1, Oshxona: 4, Bar: 4 });
    });

    it("as the print bridge, writes a job another terminal queued; that terminal's claim of it is refused", async () => {
      await hub.admin('POST', `/__admin/devices/${device.deviceId}/print-bridge`, { allowed: true });
      first = { id: randomUUID(), printer_id: printers.Kassa.id, kind: 'receipt', render_spec: receipt('Osh') };
      assert.equal((await second.queue(first)).status, 200);
      await printers.Kassa.waitForJobs(2);
      const job = await waitFor(async () => {
        const j = await jobOf(first.id);
        return j.status === 'done' && j;
      }, 'the hub to hear the job printed');
      assert.equal(job.printed_by, device.deviceId);
      const claim = await second.claim(first.id);
      assert.equal(claim.status, 409);
      assert.equal(claim.body.error.code, 'ALREADY_PRINTED');
      assert.deepEqual(paper(), { Kassa: 2, Oshxona: 4, Bar: 4 });
    });

    it('killed in the middle of a write, it does not write the job again after a restart', async () => {
      await printers.Kassa.setBehaviour('stall');
      unsure = { id: randomUUID(), printer_id: printers.Kassa.id, kind: 'receipt', render_spec: receipt('Manti') };
      // The hub goes silent the moment it hands this job out: the window
      // writes it, and the hub never hears how the write went.
      const desk = hub.hub.printing;
      const claim = desk.claim.bind(desk);
      desk.claim = (id, deviceId) => {
        const answer = claim(id, deviceId);
        if (id === unsure.id) hub.hub.faults.set({ fault: 'stall' });
        return answer;
      };
      try {
        assert.equal((await second.queue(unsure)).status, 200);
        await waitFor(() => writesHeldAt(printers.Kassa.port) > 0, 'the write to reach the stalled printer');
      } finally {
        desk.claim = claim;
      }
      // The program with its web and network processes, all at once, as at a power cut.
      const processes = [window.pid, ...childrenOf(window.pid)];
      for (const pid of processes) process.kill(pid, 'SIGKILL');
      await waitFor(() => processes.every((pid) => !isRunning(pid)), 'the window to be gone');
      await window.close();
      await hub.admin('POST', '/__admin/fault', { fault: 'clear' });
      await printers.Kassa.setBehaviour('accept');
      const held = await jobOf(unsure.id);
      assert.deepEqual([held.status, held.claim?.by], ['printing', device.deviceId], 'the hub heard nothing');

      const restartedAt = Date.now();
      window = await driver.openWindow();
      await waitFor(() => window.present('[data-testid="signin-waiting"]'), 'the restarted window');
      // The bridge's polls are its heartbeat: two of them after the restart.
      const polled = async (since) => {
        const seen = new Set();
        await waitFor(async () => {
          const at = (await hub.admin('GET', '/__admin/print/jobs')).relay.bridge_seen_at;
          if (at && Date.parse(at) > since) seen.add(at);
          return seen.size >= 2;
        }, 'two polls of the print bridge');
      };
      await polled(restartedAt);
      assert.equal((await jobOf(unsure.id)).status, 'printing');
      const taken = await second.claim(unsure.id);
      assert.equal(taken.status, 409);
      assert.equal(taken.body.error.code, 'CLAIMED_BY_OTHER');

      // Even offered again (here the hub is told no byte left), the job is not
      // written: the window keeps the ids of what it may have put on paper.
      const offered = Date.now();
      const requeue = await fetch(`${hub.url}/print-jobs/${unsure.id}/local-result`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', authorization: `Device ${device.deviceToken}` },
        body: JSON.stringify({ ok: false, phase: 'connect', error: "printerga ulanib bo'lmadi: test" }),
      });
      assert.equal(requeue.status, 200);
      await polled(offered);
      const left = await jobOf(unsure.id);
      assert.deepEqual([left.status, left.claim], ['queued', null]);
      assert.deepEqual(paper(), { Kassa: 2, Oshxona: 4, Bar: 4 });
    });

    it('writes it when the cashier asks for it', async () => {
      assert.equal((await jobOf(unsure.id))?.status, 'queued', 'no job waits for the cashier');
      await window.tap('.waiting-surface');
      for (const d of MANAGER.pin) await window.tap(`.keypad button[data-key="${d}"]`);
      const banner = '[data-testid="stuck-banner"]';
      await waitFor(() => window.present(banner), 'the prompt about undelivered jobs');
      assert.match(
        await window.execute('return document.querySelector(arguments[0]).innerText', [banner]),
        /HUB printerga yeta olmayapti\. Chekni shu planshetdan chiqaraymi\?/,
      );
      await window.clickButton(banner, 'Ha, roʻyxatni koʻrsat');
      await waitFor(async () => (await count('[data-testid="stuck-list"] li')) === 1, 'the list of one job');
      await window.tap(button('Chop etish (1)'), 'xpath');
      await printers.Kassa.waitForJobs(3);
      await waitFor(async () => (await jobOf(unsure.id)).status === 'done', 'the hub to hear it printed');
      assert.deepEqual(paper(), { Kassa: 3, Oshxona: 4, Bar: 4 });
    });
  });
});
