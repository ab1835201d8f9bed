import { type Browser, type Page, expect, test } from '@playwright/test';
import * as hubOrders from './hubOrders';
import type { StoredEvent } from './hubOrders';
import { type PrivateHub, admin, startPrivateHub } from './privateHub';

// Two terminals of one restaurant, each linked to the same hub as its own
// device: a waiter takes an order on the first, and the manager's hall on the
// second shows the table taken with the same amount. Then the same with the
// hub's plug pulled while the order is taken: the first terminal keeps the
// order and sends it when the hub is back, and every event arrives once;
// likewise when an answer is lost, the staff session ends during the outage,
// or both terminals add to one order while one of them has no network.
// Manager's rights given on the waiter's tablet by the manager's PIN reach the
// hub and the second terminal too: a check discount that stays on its check
// when dishes move to a new one, and a void of a sent dish.
// Everything is done on the screens; the hub's admin reads and the page's
// queue are only read, to check what is stored.

// What one sending of the order below makes: the salads go at once, the
// steak's course is put on its timer and fired when it runs out (no gap here).
const ORDER_EVENT_TYPES = [
  'course.fired',
  'course.scheduled',
  'order.created',
  'order.fired',
  'order.line_added',
  'order.line_added',
  'order.line_added',
];
// Every signed-in terminal that holds the order fires a course whose timer ran
// out, so the second one may fire the steak's course as well; the repeat
// changes nothing (the kitchen gets no second ticket). The events of an order
// without such repeats: the first firing of each course.
function withoutRefirings(events: StoredEvent[]): StoredEvent[] {
  const fired = new Set<unknown>();
  return events.filter((e) => {
    if (e.type !== 'course.fired') return true;
    if (fired.has(e.payload.course_no)) return false;
    fired.add(e.payload.course_no);
    return true;
  });
}
// The hall follows the hub on every link cycle (3 s); a realtime signal may
// bring it sooner. Waiting two cycles covers a cycle already under way.
const LINK_CYCLES_2_MS = 6_000;

let hub: PrivateHub;
let waiterPin: string;
let managerPin: string;
let managerId: string;

test.beforeAll(async () => {
  const started = await startPrivateHub();
  hub = started.hub;
  waiterPin = started.staff.waiter.pin;
  managerPin = started.staff.manager.pin;
  managerId = started.staff.manager.id;
});
test.afterAll(async () => hub?.close());

// The hub's own figures for one check, from its replay of the stored events
// with the shared calculation (card totals: no cash rounding).
interface CheckFigures {
  subtotal: number;
  discount_total: number;
  grand_total: number;
}
interface HubBook {
  book: { orders: Record<string, { checks: { checkId: string }[]; lines: { lineId: string; checkId?: string }[] }> };
  core: { call(name: string, args: unknown[]): unknown };
}
const hubBook = () => hub.hub as unknown as HubBook;
function hubChecks(orderId: string): { checkId: string; lineIds: string[]; figures: CheckFigures }[] {
  const { book, core } = hubBook();
  const order = book.orders[orderId];
  if (!order) return [];
  return order.checks.map((c) => ({
    checkId: c.checkId,
    lineIds: order.lines.filter((l) => l.checkId === c.checkId).map((l) => l.lineId),
    figures: core.call('checkTotalsOf', [core.call('paymentTotals', [order, 'card', c.checkId])]) as CheckFigures,
  }));
}

// An amount as the screen shows it ("180 000 soʻm", "1 234,50 soʻm"), in tiyin.
function tiyinOf(text: string): number {
  const [whole, part = ''] = text.replace(/[^\d,]/g, '').split(',');
  return Number(whole) * 100 + Number(part.padEnd(2, '0'));
}

const storedEvents = () => hubOrders.storedEvents(hub);
const orderOn = (label: string) => hubOrders.orderOn(hub, label);
const kitchenLines = (orderId: string) => hubOrders.kitchenLines(hub, orderId);
const terminal = (browser: Browser, pin: string) => hubOrders.tablet(browser, hub, pin);

async function eventsOf(orderId: string): Promise<StoredEvent[]> {
  return (await storedEvents()).filter((e) => e.aggregate_id === orderId);
}

// The events still waiting in the page's own queue (the store of a browser
// terminal), read through the store behind the queue the page exposes to a
// test driver.
function queuedEvents(page: Page): Promise<StoredEvent[]> {
  return page.evaluate(async () => {
    type Queue = { store: { queueSize(): Promise<number>; peekQueue(n: number): Promise<StoredEvent[]> } };
    const { store } = (window as unknown as { __kavrolQueue: Queue }).__kavrolQueue;
    return store.peekQueue(Math.max(1, await store.queueSize()));
  });
}

const table = (page: Page, label: string) =>
  page.locator('button.table', { has: page.locator('.table-label', { hasText: new RegExp(`^${label}$`) }) });
const dish = (page: Page, name: string) => page.getByTestId('dish-grid').getByRole('button', { name, exact: true });
const rows = (page: Page) => page.getByTestId('check-rows').locator('.check-row');
const connection = (page: Page) => page.locator('.topbar .conn');
const escaped = (text: string) => new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
const quantity = (page: Page, name: string) => rows(page).filter({ hasText: name }).locator('.row-qty');
const total = (page: Page) => page.getByTestId('grand-total').locator('.money');
const totals = (page: Page) => page.locator('.check-totals');
const enterPin = async (sheet: ReturnType<Page['getByRole']>, pin: string) => {
  for (const d of pin) await sheet.locator(`.keypad button[data-key="${d}"]`).click();
};
const DISCOUNT_LOCKED = 'Toʻlov boshlangan yoki chek boʻlingan — chegirma yoʻq';

// ⋯ on an open order screen: whether Discount is offered, and the reason
// shown under it when it is not. Closes the list again.
async function discountEntry(page: Page): Promise<{ enabled: boolean; reason: string | null }> {
  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  const more = page.getByRole('dialog', { name: 'Boshqa amallar' });
  const entry = more.getByRole('button', { name: 'Chegirma' });
  const enabled = await entry.isEnabled();
  const reason = more.locator('li', { has: page.getByRole('button', { name: 'Chegirma' }) }).locator('.entry-reason');
  const text = (await reason.count()) ? await reason.textContent() : null;
  await more.getByRole('button', { name: 'Yopish' }).click();
  await expect(more).toHaveCount(0);
  return { enabled, reason: text };
}

// One more portion of a dish, sent at once, on an open order screen.
async function addAndSend(page: Page, name: string): Promise<void> {
  await page.getByRole('searchbox').fill('');
  await dish(page, name).click();
  await page.locator('.check-send button.send').click();
  await expect(page.locator('.check-send button.send')).toBeDisabled();
}

// The waiter opens the table for 3 guests, takes two salads and a steak done
// medium, and sends: every line shows as sent. Answers the check's total.
async function takeOrder(page: Page, label: string): Promise<string> {
  await table(page, label).click();
  const sheet = page.getByRole('dialog');
  await expect(sheet).toContainText(`Stol ${label} · Mehmonlar soni`);
  await sheet.locator('[data-guests="3"]').click();
  await expect(page.locator('.topbar .order-title')).toHaveText(`Stol ${label} · 3\u00A0mehmon`);

  await dish(page, 'Achchiq-chuchuk').click();
  await dish(page, 'Toshkent salati').click();
  await page.getByRole('searchbox').fill('bif');
  await dish(page, 'Bifshteks').click();
  const choice = page.getByRole('dialog', { name: 'Bifshteks' });
  await choice.getByRole('button', { name: 'Oʻrtacha' }).click();
  await choice.getByRole('button', { name: /^Chekka qoʻshish · / }).click();
  await expect(choice).toHaveCount(0);
  await expect(rows(page)).toHaveCount(3);

  await page.locator('.check-send button.send').click();
  for (const name of ['Achchiq-chuchuk', 'Toshkent salati', 'Bifshteks'])
    await expect(rows(page).filter({ hasText: name })).toHaveAttribute('data-status', 'sent');
  return (await total(page).textContent())!;
}

// The hub has the order's events, each id once, and kitchen tickets for
// every dish. Answers the events.
async function storedOnce(label: string): Promise<StoredEvent[]> {
  await expect.poll(() => orderOn(label), { timeout: 20_000 }).toBeDefined();
  const orderId = (await orderOn(label))!;
  const types = async () =>
    withoutRefirings(await eventsOf(orderId))
      .map((e) => e.type)
      .sort();
  await expect.poll(types, { timeout: 20_000 }).toEqual(ORDER_EVENT_TYPES);
  const events = await eventsOf(orderId);
  expect(new Set(events.map((e) => e.id)).size).toBe(events.length);
  expect(events.find((e) => e.type === 'order.created')!.payload).toMatchObject({ guest_count: 3 });
  const added = events.filter((e) => e.type === 'order.line_added').map((e) => e.payload.line_id as string);
  await expect.poll(() => kitchenLines(orderId)).toEqual([...added].sort());
  return events;
}

// The second terminal's hall shows the table taken with the first one's total,
// and its check, opened there, has the same three dishes and total.
async function seenOnSecond(page: Page, label: string, amount: string): Promise<void> {
  await expect(table(page, label)).toHaveAttribute('data-state', 'occupied', { timeout: LINK_CYCLES_2_MS });
  await expect(table(page, label)).toHaveAccessibleName(escaped(amount));
  await table(page, label).click();
  await expect(page.locator('.topbar .order-title')).toHaveText(`Stol ${label} · 3\u00A0mehmon`);
  await expect(rows(page)).toHaveCount(3);
  await expect(rows(page).filter({ hasText: 'Bifshteks' })).toContainText('Oʻrtacha');
  await expect(total(page)).toHaveText(amount);
  await page.locator('.topbar .back').click();
  await expect(page.locator('.area-tabs')).toBeVisible();
}

test.describe('two terminals of one hub', () => {
  let first: Page;
  let second: Page;
  let errors: string[][];

  test.beforeEach(async ({ browser }) => {
    const terminals = [await terminal(browser, waiterPin), await terminal(browser, managerPin)];
    [first, second] = terminals.map((t) => t.page);
    errors = terminals.map((t) => t.errors);
  });
  test.afterEach(async () => {
    await admin(hub, 'POST', '/fault', { fault: 'clear' });
    await Promise.all([first, second].map((page) => page?.context().close()));
    expect(errors).toEqual([[], []]);
  });

  test('an order sent on one terminal is stored once and shown on the other with the same amount', async () => {
    test.setTimeout(90_000);
    await expect(table(second, '5')).toHaveAttribute('data-state', 'free');
    const sum = await takeOrder(first, '5');
    await storedOnce('5');
    await seenOnSecond(second, '5', sum);
  });

  test('with the hub unplugged the order is kept and sent once when it is back', async () => {
    test.setTimeout(90_000);
    await expect(table(second, '6')).toHaveAttribute('data-state', 'free');
    await admin(hub, 'POST', '/fault', { fault: 'offline' });
    await expect(connection(first)).toHaveAttribute('data-connection', 'no-hub', { timeout: 10_000 });

    const sum = await takeOrder(first, '6');
    // The order screen says the order lives on this tablet only for now.
    await expect(connection(first).locator('.conn-text')).toHaveText('Faqat shu planshet');
    // Nothing reached the hub; every event waits in the terminal's queue.
    await expect.poll(async () => (await queuedEvents(first)).map((e) => e.type).sort()).toEqual(ORDER_EVENT_TYPES);
    const queued = (await queuedEvents(first)).map((e) => e.id).sort();
    expect(await orderOn('6')).toBeUndefined();
    // The second terminal, cut off too, still shows the table free.
    await expect(table(second, '6')).toHaveAttribute('data-state', 'free');

    await admin(hub, 'POST', '/fault', { fault: 'clear' });
    await expect(connection(first)).toHaveAttribute('data-connection', 'online', { timeout: 20_000 });
    const stored = await storedOnce('6');
    expect(stored.map((e) => e.id).sort()).toEqual(queued);
    await expect.poll(async () => (await queuedEvents(first)).length, { timeout: 20_000 }).toBe(0);
    await seenOnSecond(second, '6', sum);
    // Cycles went on meanwhile: still each event once.
    const orderId = stored[0].aggregate_id;
    expect((await eventsOf(orderId)).map((e) => e.id).sort()).toEqual(queued);
    // The first terminal still shows its order as sent, after the hub's view replaced its own.
    await first.locator('.topbar .back').click();
    await expect(table(first, '6')).toHaveAccessibleName(escaped(sum));
  });

  test('an answer lost after the hub stored the push: the events are sent again and kept once', async () => {
    test.setTimeout(90_000);
    // The connection drops just as the hub answers the order's first push.
    let dropped = 0;
    await first.route('**/sync/events', async (route) => {
      const request = route.request();
      if (dropped > 0 || request.method() !== 'POST') return route.fallback();
      dropped += 1;
      await route.fetch();
      await route.abort('connectionreset');
    });
    const sum = await takeOrder(first, '9');
    const stored = await storedOnce('9');
    expect(dropped).toBe(1);
    await expect.poll(async () => (await queuedEvents(first)).length, { timeout: 20_000 }).toBe(0);
    await seenOnSecond(second, '9', sum);
    expect(withoutRefirings(await eventsOf(stored[0].aggregate_id))).toHaveLength(ORDER_EVENT_TYPES.length);
  });

  test('a session that ended during a long outage is renewed and the kept order still arrives once', async () => {
    test.setTimeout(90_000);
    await admin(hub, 'POST', '/fault', { fault: 'offline' });
    await expect(connection(first)).toHaveAttribute('data-connection', 'no-hub', { timeout: 10_000 });
    const sum = await takeOrder(first, '10');
    const queued = (await queuedEvents(first)).map((e) => e.id).sort();
    await admin(hub, 'POST', '/sessions/expire', {});
    await admin(hub, 'POST', '/fault', { fault: 'clear' });

    const stored = await storedOnce('10');
    expect(stored.map((e) => e.id).sort()).toEqual(queued);
    await expect.poll(async () => (await queuedEvents(first)).length, { timeout: 20_000 }).toBe(0);
    await seenOnSecond(second, '10', sum);
    // The waiter was not sent back to the PIN screen.
    await expect(first.locator('.topbar .order-title')).toHaveText('Stol 10 · 3\u00A0mehmon');
  });

  test('both terminals add to one order while the first is cut off; both end with the same check', async () => {
    test.setTimeout(90_000);
    const sum = await takeOrder(first, '11');
    await storedOnce('11');
    await seenOnSecond(second, '11', sum);

    // The first tablet loses its network with the order still open.
    await first.context().setOffline(true);
    await expect(connection(first)).not.toHaveAttribute('data-connection', 'online', { timeout: 10_000 });
    await addAndSend(first, 'Toshkent salati');
    await expect(quantity(first, 'Toshkent salati')).toHaveText('2×');
    // Meanwhile the manager adds a salad on the second one.
    await table(second, '11').click();
    await addAndSend(second, 'Achchiq-chuchuk');
    await expect(quantity(second, 'Achchiq-chuchuk')).toHaveText('2×');

    await first.context().setOffline(false);
    for (const page of [first, second]) {
      await expect(quantity(page, 'Achchiq-chuchuk')).toHaveText('2×', { timeout: LINK_CYCLES_2_MS });
      await expect(quantity(page, 'Toshkent salati')).toHaveText('2×', { timeout: LINK_CYCLES_2_MS });
    }
    const both = await total(first).textContent();
    await expect(total(second)).toHaveText(both!);
    expect(both).not.toBe(sum);
    const orderId = (await orderOn('11'))!;
    const events = await eventsOf(orderId);
    expect(new Set(events.map((e) => e.id)).size).toBe(events.length);
    expect(events.filter((e) => e.type === 'order.line_added')).toHaveLength(5);
  });

  test('a discount given before two dishes move to a new check stays on the first check at the hub and on both screens', async () => {
    test.setTimeout(120_000);
    await takeOrder(first, '7');
    const stored = await storedOnce('7');
    const orderId = stored[0].aggregate_id;
    const firstCheck = stored.find((e) => e.type === 'order.created')!.payload.check_id as string;
    const lineOf = (name: string) =>
      stored.find((e) => e.type === 'order.line_added' && e.payload.name === name)!.payload.line_id as string;

    // The manager approves 10 % on the check, on the waiter's tablet.
    await first.getByRole('button', { name: 'Boshqa amallar' }).click();
    await first.getByRole('dialog').getByRole('button', { name: 'Chegirma' }).click();
    const sheet = first.getByRole('dialog', { name: 'Chegirma' });
    await sheet.getByRole('button', { name: '10%' }).click();
    await enterPin(sheet, managerPin);
    await expect(sheet).toHaveCount(0);
    await expect(totals(first)).toContainText('Chegirma');
    const discounted = (await total(first).textContent())!;
    const discountEvents = async () =>
      (await eventsOf(orderId)).filter((e) => e.type === 'order.discounted').map((e) => e.payload);
    await expect
      .poll(discountEvents, { timeout: 20_000 })
      .toEqual([
        expect.objectContaining({ type: 'percent', value_bp: 1000, check_id: firstCheck, authorized_by: managerId }),
      ]);
    // The hub's own calculation of the one check gives what the screen shows.
    await expect.poll(() => hubChecks(orderId).map((c) => c.figures.grand_total)).toEqual([tiyinOf(discounted)]);
    await expect(table(second, '7')).toHaveAccessibleName(escaped(discounted), { timeout: LINK_CYCLES_2_MS });
    await seenOnSecond(second, '7', discounted);

    // ⋯ → Move dishes: the salad and the steak go to a new check of this order.
    await first.getByRole('button', { name: 'Boshqa amallar' }).click();
    await first.getByRole('dialog').getByRole('button', { name: 'Taomlarni koʻchirish' }).click();
    const bar = first.getByTestId('pick-bar');
    for (const name of ['Toshkent salati', 'Bifshteks'])
      await rows(first).filter({ hasText: name }).locator('.row-main').click();
    await expect(bar).toContainText('Tanlandi: 2');
    await bar.getByRole('button', { name: 'Koʻchirish' }).click();
    await first
      .getByRole('dialog', { name: 'Qayerga koʻchiramiz?' })
      .getByRole('button', { name: 'Yangi chek' })
      .click();
    await expect(bar).toHaveCount(0);
    await expect(rows(first)).toHaveCount(3);
    // With two checks the whole order's view leaves the check discount out, and
    // no discount can be given any more.
    await expect(totals(first)).not.toContainText('Chegirma');
    const split = (await total(first).textContent())!;
    const subtotal = (await totals(first).locator('.total-line').first().locator('.money').textContent())!;
    expect(await discountEntry(first)).toEqual({ enabled: false, reason: DISCOUNT_LOCKED });

    // The hub has the second check with the two dishes; the discount stays on
    // the first check, with the dish left there.
    const moved = [lineOf('Toshkent salati'), lineOf('Bifshteks')].sort();
    const layout = () => hubChecks(orderId).map((c) => [c.checkId === firstCheck, [...c.lineIds].sort()]);
    await expect.poll(layout, { timeout: 20_000 }).toEqual([
      [true, [lineOf('Achchiq-chuchuk')]],
      [false, moved],
    ]);
    const created = (await storedEvents()).filter((e) => e.type === 'check.created');
    const secondCheck = hubChecks(orderId)[1].checkId;
    expect(created.filter((e) => e.aggregate_id === secondCheck).map((e) => e.payload)).toEqual([
      { check_id: secondCheck, line_ids: expect.arrayContaining(moved) },
    ]);
    expect(await discountEvents()).toHaveLength(1);
    const [one, two] = hubChecks(orderId).map((c) => c.figures);
    expect(one.discount_total).toBeGreaterThan(0);
    expect(two.discount_total).toBe(0);
    // The checks' subtotals add up to the order's on the screen.
    expect(one.subtotal + two.subtotal).toBe(tiyinOf(subtotal));

    // The manager's tablet: the same dishes and amounts, and the discount is
    // locked there too, because it knows the check is split.
    await expect(table(second, '7')).toHaveAccessibleName(escaped(split), { timeout: LINK_CYCLES_2_MS });
    await table(second, '7').click();
    await expect(rows(second)).toHaveCount(3);
    await expect(total(second)).toHaveText(split);
    await expect(totals(second).locator('.total-line').first().locator('.money')).toHaveText(subtotal);
    await expect(totals(second)).not.toContainText('Chegirma');
    expect(await discountEntry(second)).toEqual({ enabled: false, reason: DISCOUNT_LOCKED });
  });

  test("a sent dish is voided only with the manager's PIN, once at the hub, and the other terminal shows it voided", async () => {
    test.setTimeout(120_000);
    const sum = await takeOrder(first, '8');
    const stored = await storedOnce('8');
    await seenOnSecond(second, '8', sum);
    const orderId = stored[0].aggregate_id;
    const saladLine = stored.find((e) => e.type === 'order.line_added' && e.payload.name === 'Toshkent salati')!.payload
      .line_id;
    const voids = async (page: Page) => ({
      hub: (await eventsOf(orderId)).filter((e) => e.type === 'order.line_voided').map((e) => e.payload),
      queued: (await queuedEvents(page)).filter((e) => e.type === 'order.line_voided'),
    });

    const salad = rows(first).filter({ hasText: 'Toshkent salati' });
    const voidDialog = first.getByRole('dialog', { name: 'Taomni storno qilish' });
    await salad.getByRole('button', { name: '− Toshkent salati' }).click();
    await voidDialog.getByRole('button', { name: 'Sifat muammosi' }).click();
    // The waiter's own PIN is refused, and leaving the dialog voids nothing.
    await enterPin(voidDialog, waiterPin);
    await expect(voidDialog).toContainText('PIN notoʻgʻri yoki ruxsat yoʻq');
    await voidDialog.getByRole('button', { name: 'Bekor qilish' }).first().click();
    await expect(voidDialog).toHaveCount(0);
    await expect(salad).toHaveAttribute('data-status', 'sent');
    await expect(total(first)).toHaveText(sum);
    expect(await voids(first)).toEqual({ hub: [], queued: [] });

    // Again, with the manager's PIN: voided at once, and once at the hub.
    await salad.getByRole('button', { name: '− Toshkent salati' }).click();
    await voidDialog.getByRole('button', { name: 'Sifat muammosi' }).click();
    await enterPin(voidDialog, managerPin);
    await expect(voidDialog).toHaveCount(0);
    await expect(salad).toHaveAttribute('data-status', 'voided');
    const after = (await total(first).textContent())!;
    expect(after).not.toBe(sum);
    await expect
      .poll(async () => (await voids(first)).hub, { timeout: 20_000 })
      .toEqual([
        expect.objectContaining({
          line_id: saladLine,
          stage: 'post_send',
          reason: 'reasonQualityIssue',
          authorized_by: managerId,
        }),
      ]);
    await expect.poll(async () => (await voids(first)).queued, { timeout: 20_000 }).toEqual([]);

    // The manager's tablet shows the salad voided and the same total.
    await expect(table(second, '8')).toHaveAccessibleName(escaped(after), { timeout: LINK_CYCLES_2_MS });
    await table(second, '8').click();
    await expect(rows(second).filter({ hasText: 'Toshkent salati' })).toHaveAttribute('data-status', 'voided');
    await expect(total(second)).toHaveText(after);
    // Cycles went on meanwhile: still one void.
    expect((await voids(first)).hub).toHaveLength(1);
  });
});
