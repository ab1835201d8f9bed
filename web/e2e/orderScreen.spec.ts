import { mkdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { type Page, expect, test } from '@playwright/test';
import { type PrivateHub, linkAndSignIn, startPrivateHub } from './privateHub';
import type { StoredEvent } from './hubOrders';

// A waiter takes an order at a table as a person would: taps a free table,
// chooses the guests, taps dishes (one with a required choice) and sends.
// The hub's stored events and kitchen tickets are only read, to check what
// arrived. One hub serves every case of this file; each case links its own
// terminal.

const SHOTS = resolve(import.meta.dirname, '../../build/test-results/screenshots');
const IPHONE_UA = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148';

interface StoredTicket {
  kind: string;
  order_id: string;
  line_ids: string[];
}
type HubState = { events: StoredEvent[]; tickets: StoredTicket[] };

let hub: PrivateHub;
let waiterPin: string;

test.beforeAll(async () => {
  const started = await startPrivateHub();
  hub = started.hub;
  waiterPin = started.staff.waiter.pin;
  mkdirSync(SHOTS, { recursive: true });
});
test.afterAll(async () => hub?.close());

const hubState = () => (hub.hub as unknown as { state: HubState }).state;
const tableId = (label: string) => hub.hub.state.sections.tables.find((t) => t.number === label)!.id;
const eventsOf = (orderId: string) => hubState().events.filter((e) => e.aggregate_id === orderId);
const openedAt = (label: string) =>
  hubState().events.find(
    (e) => e.type === 'order.created' && (e.payload.table_ids as string[]).includes(tableId(label)),
  );

// A table's tile, on the room plan (a tablet) or in the list (a phone).
const table = (page: Page, label: string) =>
  page.locator('button.table', { has: page.locator('.table-label', { hasText: new RegExp(`^${label}$`) }) });
const dish = (page: Page, name: string) => page.getByTestId('dish-grid').getByRole('button', { name, exact: true });
const sendButton = (page: Page) => page.locator('.check-send button.send');

// Opens a free table with the guest count, as the waiter does.
async function openTable(page: Page, label: string, guests: number) {
  await table(page, label).click();
  const sheet = page.getByRole('dialog');
  await expect(sheet).toContainText(`Stol ${label} · Mehmonlar soni`);
  await sheet.locator(`[data-guests="${guests}"]`).click();
  await expect(page.getByTestId('order-screen')).toBeVisible();
}

test('a waiter opens table 5 for 3 guests, takes three dishes and sends them to the kitchen once', async ({ page }) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await openTable(page, '5', 3);
  await expect(page.locator('.topbar .order-title')).toHaveText('Stol 5 · 3\u00A0mehmon');
  await expect(page.locator('.check-empty')).toHaveText('Chek boʻsh — taom tanlang');

  // Two salads from the first category.
  await dish(page, 'Achchiq-chuchuk').click();
  await dish(page, 'Toshkent salati').click();
  await expect(dish(page, 'Achchiq-chuchuk').getByTestId('dish-count')).toHaveText('1');

  // A steak found by search: its doneness must be chosen first.
  await page.getByRole('searchbox').fill('bif');
  await expect(dish(page, 'Bifshteks')).toContainText('Pishirish darajasi');
  await dish(page, 'Bifshteks').click();
  const choice = page.getByRole('dialog', { name: 'Bifshteks' });
  const add = choice.getByRole('button', { name: /^Chekka qoʻshish · / });
  await expect(add).toBeDisabled();
  await expect(choice).toContainText('Avval majburiy tanlovni belgilang');
  await choice.getByRole('button', { name: 'Oʻrtacha' }).click();
  await add.click();
  await expect(choice).toHaveCount(0);

  const rows = page.getByTestId('check-rows').locator('.check-row');
  await expect(rows).toHaveCount(3);
  await expect(rows.filter({ hasText: 'Bifshteks' })).toContainText('Oʻrtacha');
  // The salads go now; the steak's course waits on its timer.
  await expect(sendButton(page)).toHaveText('Oshxonaga yuborish · 2');
  await expect(page.locator('.send-timer')).toContainText('2-kurs');
  await page.screenshot({ path: resolve(SHOTS, 'order-tablet-light.png') });

  await sendButton(page).click();
  await expect(rows.filter({ hasText: 'Achchiq-chuchuk' })).toHaveAttribute('data-status', 'sent');
  await expect(sendButton(page)).toBeDisabled();

  // The hub has every event once, and kitchen tickets for every dish: the
  // salads at once, the steak when its course's timer (no gap here) fired it.
  const types = () =>
    eventsOf(openedAt('5')?.aggregate_id ?? '')
      .map((e) => e.type)
      .sort();
  await expect
    .poll(types, { timeout: 20_000 })
    .toEqual([
      'course.fired',
      'course.scheduled',
      'order.created',
      'order.fired',
      'order.line_added',
      'order.line_added',
      'order.line_added',
    ]);
  const orderId = openedAt('5')!.aggregate_id;
  const events = eventsOf(orderId);
  expect(new Set(events.map((e) => e.id)).size).toBe(events.length);
  expect(openedAt('5')!.payload).toMatchObject({
    guest_count: 3,
    service_charge_bp: 1000,
    server_id: expect.any(String),
  });
  expect(events.find((e) => e.type === 'order.fired')!.payload.line_ids).toHaveLength(2);
  const added = events.filter((e) => e.type === 'order.line_added').map((e) => e.payload.line_id as string);
  await expect
    .poll(() =>
      hubState()
        .tickets.filter((t) => t.order_id === orderId && t.kind === 'kitchen')
        .flatMap((t) => t.line_ids)
        .sort(),
    )
    .toEqual([...added].sort());
  await expect(rows.filter({ hasText: 'Bifshteks' })).toHaveAttribute('data-status', 'sent');

  // The same order in the dark theme, chosen in "More" on the floor.
  await page.locator('.topbar .back').click();
  await page.getByRole('button', { name: 'Yana' }).click();
  await page.getByRole('button', { name: 'Qorongʻi' }).click();
  await page.getByRole('button', { name: 'Yopish' }).click();
  await table(page, '5').click();
  await expect(rows).toHaveCount(3);
  await page.screenshot({ path: resolve(SHOTS, 'order-tablet-dark.png') });
});

test('on a phone the menu and the check are two tabs over the total and Send', async ({ browser }) => {
  test.setTimeout(90_000);
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 },
    userAgent: IPHONE_UA,
    isMobile: true,
    hasTouch: true,
  });
  const page = await context.newPage();
  try {
    await linkAndSignIn(page, hub, waiterPin);
    await openTable(page, '7', 2);
    await dish(page, 'Achchiq-chuchuk').click();
    await dish(page, 'Achchiq-chuchuk').click();
    await expect(page.locator('.phone-bar .send')).toHaveText('Oshxonaga yuborish · 2');
    await page.screenshot({ path: resolve(SHOTS, 'order-phone-menu.png') });
    await page.getByRole('tab', { name: /^Chek/ }).click();
    const row = page.getByTestId('check-rows').locator('.check-row');
    await expect(row).toHaveCount(1);
    await expect(row.locator('.row-qty')).toHaveText('2×');
    // "−" takes one portion back at once: a waiter needs no approval before sending.
    await row.getByRole('button', { name: '− Achchiq-chuchuk' }).click();
    await expect(row.locator('.row-qty')).toHaveText('1×');
    await page.screenshot({ path: resolve(SHOTS, 'order-phone-check.png') });
  } finally {
    await context.close();
  }
});

test("a sent dish is voided with a reason and a manager's PIN; the waiter's own PIN is not enough", async ({
  page,
}) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await openTable(page, '8', 2);
  await dish(page, 'Achchiq-chuchuk').click();
  await sendButton(page).click();
  const row = page.getByTestId('check-rows').locator('.check-row');
  await expect(row).toHaveAttribute('data-status', 'sent');

  await row.getByRole('button', { name: '− Achchiq-chuchuk' }).click();
  const sheet = page.getByRole('dialog', { name: 'Taomni storno qilish' });
  await expect(sheet).toContainText('Yuborilgan taom menejer tasdigʻi va sabab bilan storno qilinadi');
  await expect(sheet).toContainText('Avval tanlang, keyin menejer PIN kodini kiriting');
  await expect(sheet.locator('.keypad button[data-key="1"]')).toBeDisabled();
  // The owner's reasons, in the owner's order, with one of the restaurant's own.
  await expect(sheet.locator('.void-reasons button')).toHaveText([
    'Mehmon fikrini oʻzgartirdi',
    'Xato kiritilgan',
    'Juda uzoq kutildi',
    'Sifat muammosi',
    'Mehmon ketib qoldi',
  ]);
  await sheet.getByRole('button', { name: 'Sifat muammosi' }).click();
  await expect(sheet.getByTestId('approval-summary')).toHaveText('Stol 8 · Achchiq-chuchuk · Taomni storno qilish');
  for (const d of waiterPin) await sheet.locator(`.keypad button[data-key="${d}"]`).click();
  await expect(sheet).toContainText('PIN notoʻgʻri yoki ruxsat yoʻq');
  for (const d of '1111') await sheet.locator(`.keypad button[data-key="${d}"]`).click();
  await expect(sheet).toHaveCount(0);
  await expect(row).toHaveAttribute('data-status', 'voided');

  const orderId = () => openedAt('8')?.aggregate_id ?? '';
  await expect
    .poll(
      () =>
        eventsOf(orderId())
          .filter((e) => e.type === 'order.line_voided')
          .map((e) => e.payload),
      { timeout: 20_000 },
    )
    .toEqual([
      expect.objectContaining({
        stage: 'post_send',
        reason: 'reasonQualityIssue',
        authorized_by: '0193b7a2-0000-7000-8000-000000000001',
      }),
    ]);
});

test('a takeaway opens for a customer and waits in the open list', async ({ page }) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await page.getByRole('button', { name: 'Olib ketish', exact: true }).click();
  await page.getByRole('textbox', { name: 'Mijozning ismi' }).fill('  Aziza   opa ');
  await page.getByRole('button', { name: 'Buyurtmani ochish' }).click();
  await expect(page.locator('.topbar .order-title')).toHaveText(/^OLIB KETISH #LOC01-.+ · Aziza opa$/);
  await dish(page, 'Achchiq-chuchuk').click();
  await page.locator('.topbar .back').click();

  await page.getByRole('button', { name: 'Olib ketish', exact: true }).click();
  await expect(page.getByRole('dialog')).toContainText('Ochiq: 1');
  await page
    .getByRole('dialog')
    .getByRole('button', { name: /Aziza opa/ })
    .click();
  await expect(page.getByTestId('check-rows').locator('.check-row')).toHaveCount(1);
  await expect
    .poll(
      () =>
        hubState().events.some(
          (e) => e.type === 'order.created' && e.payload.channel === 'takeaway' && e.payload.note === 'Aziza opa',
        ),
      { timeout: 20_000 },
    )
    .toBe(true);
});

test("a check discount is chosen in ⋯ and approved by the manager's PIN", async ({ page }) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await openTable(page, '9', 2);
  await dish(page, 'Toshkent salati').click();
  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Chegirma' }).click();
  const sheet = page.getByRole('dialog', { name: 'Chegirma' });
  await expect(sheet.locator('.keypad button[data-key="1"]')).toBeDisabled();
  await sheet.getByRole('button', { name: '10%' }).click();
  await expect(sheet.getByTestId('approval-summary')).toHaveText('Stol 9 · Chegirma 10%');
  for (const d of '1111') await sheet.locator(`.keypad button[data-key="${d}"]`).click();
  await expect(sheet).toHaveCount(0);
  await expect(page.locator('.check-totals')).toContainText('Chegirma');

  const orderId = () => openedAt('9')?.aggregate_id ?? '';
  await expect
    .poll(
      () =>
        eventsOf(orderId())
          .filter((e) => e.type === 'order.discounted')
          .map((e) => e.payload),
      { timeout: 20_000 },
    )
    .toEqual([
      expect.objectContaining({
        type: 'percent',
        value_bp: 1000,
        authorized_by: '0193b7a2-0000-7000-8000-000000000001',
      }),
    ]);
});

// The rows of the check, and one of them by its dish.
const checkRow = (page: Page, name: string) =>
  page.getByTestId('check-rows').locator('.check-row').filter({ hasText: name });
const enterPin = async (sheet: ReturnType<Page['getByRole']>, pin: string) => {
  for (const d of pin) await sheet.locator(`.keypad button[data-key="${d}"]`).click();
};
const MANAGER_ID = '0193b7a2-0000-7000-8000-000000000001';

test("a row's quantity on its stepper; a discount, a gift and a to-go mark, each with the manager's PIN", async ({
  page,
}) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await openTable(page, '10', 2);
  await dish(page, 'Achchiq-chuchuk').click();
  await dish(page, 'Achchiq-chuchuk').click();

  // The stepper of the selected row: never below one portion.
  const salad = checkRow(page, 'Achchiq-chuchuk');
  await salad.locator('.row-main').click();
  const less = salad.getByRole('button', { name: 'Soni −' });
  await expect(salad.getByTestId('qty-value')).toHaveText('2');
  await less.click();
  await expect(salad.locator('.row-qty')).toHaveText('1×');
  await expect(less).toBeDisabled();
  await salad.getByRole('button', { name: 'Soni +' }).click();
  await expect(salad.locator('.row-qty')).toHaveText('2×');
  await sendButton(page).click();
  await expect(salad).toHaveAttribute('data-status', 'sent');

  // 10 % off the sent row (still selected): one line of two portions, so an
  // amount would be offered too.
  await salad.getByRole('button', { name: 'Chegirma' }).click();
  const discount = page.getByRole('dialog', { name: 'Chegirma' });
  await expect(discount.getByRole('tab', { name: 'Summa' })).toBeVisible();
  await discount.getByRole('button', { name: '10%' }).click();
  await expect(discount.getByTestId('approval-summary')).toHaveText('Stol 10 · 2 × Achchiq-chuchuk · Chegirma 10%');
  await page.screenshot({ path: resolve(SHOTS, 'order-line-discount.png') });
  await enterPin(discount, '1111');
  await expect(discount).toHaveCount(0);
  await expect(salad.locator('.row-discount')).toHaveText('Chegirma 10%');

  // A salad as a gift: a reason, then the manager.
  await dish(page, 'Toshkent salati').click();
  const gift = checkRow(page, 'Toshkent salati');
  await gift.locator('.row-main').click();
  await gift.getByRole('button', { name: 'Sovgʻa' }).click();
  const comp = page.getByRole('dialog', { name: 'Taom sovgʻa' });
  await expect(comp).toContainText('taom storno qilinmaydi');
  await expect(comp.locator('.keypad button[data-key="1"]')).toBeDisabled();
  await comp.getByRole('textbox', { name: 'Sabab' }).fill('Doimiy mehmon');
  await expect(comp.getByTestId('approval-summary')).toHaveText('Stol 10 · 1 × Toshkent salati · Sovgʻa qilish');
  await page.screenshot({ path: resolve(SHOTS, 'order-comp.png') });
  await enterPin(comp, '1111');
  await expect(comp).toHaveCount(0);
  await expect(gift.locator('.row-modifiers')).toHaveText('Sovgʻa');
  await expect(gift.locator('.row-amount')).toHaveText(/^0\u00A0soʻm$/);

  // The discounted salad goes with the guest: it was sent, so the manager approves.
  await salad.locator('.row-main').click();
  await salad.getByRole('button', { name: 'Olib ketishga belgilash' }).click();
  const bar = page.getByTestId('pick-bar');
  await expect(bar).toContainText('Tanlandi: 1');
  await bar.getByRole('button', { name: 'Olib ketishga belgilash' }).click();
  const toGo = page.getByRole('dialog', { name: 'Olib ketishga belgilash' });
  await expect(toGo.getByTestId('approval-summary')).toHaveText(
    'Stol 10 · 2 × Achchiq-chuchuk · Olib ketishga belgilash',
  );
  await enterPin(toGo, '1111');
  await expect(toGo).toHaveCount(0);
  await expect(salad.locator('.row-modifiers')).toHaveText('Olib ketish');

  const orderId = () => openedAt('10')?.aggregate_id ?? '';
  const payloads = (type: string) =>
    eventsOf(orderId())
      .filter((e) => e.type === type)
      .map((e) => e.payload);
  await expect
    .poll(() => payloads('order.line_discounted'), { timeout: 20_000 })
    .toEqual([expect.objectContaining({ type: 'percent', value_bp: 1000, authorized_by: MANAGER_ID })]);
  await expect
    .poll(() => payloads('order.line_comped'), { timeout: 20_000 })
    .toEqual([expect.objectContaining({ comped: true, reason: 'Doimiy mehmon', authorized_by: MANAGER_ID })]);
  await expect
    .poll(() => payloads('order.line_takeaway_set'), { timeout: 20_000 })
    .toEqual([expect.objectContaining({ takeaway: true, authorized_by: MANAGER_ID })]);
});

test('dishes move to another table’s order, then the last one to a free table, and the screen returns to the floor', async ({
  page,
}) => {
  test.setTimeout(120_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await openTable(page, '12', 2);
  await dish(page, 'Olivye').click();
  await page.locator('.topbar .back').click();
  await openTable(page, '11', 2);
  await dish(page, 'Achchiq-chuchuk').click();
  await dish(page, 'Toshkent salati').click();
  await sendButton(page).click();

  // ⋯ → Move dishes: tick the salad, then choose table 12's order.
  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Taomlarni koʻchirish' }).click();
  const bar = page.getByTestId('pick-bar');
  await expect(bar).toContainText('Tanlandi: 0');
  await expect(page.locator('.check-totals')).toHaveCount(0);
  await checkRow(page, 'Achchiq-chuchuk').locator('.row-main').click();
  await expect(bar).toContainText('Tanlandi: 1');
  await bar.getByRole('button', { name: 'Koʻchirish' }).click();
  const where = page.getByRole('dialog', { name: 'Qayerga koʻchiramiz?' });
  await expect(where.getByRole('button', { name: 'Yangi chek' })).toBeVisible();
  await expect(where).toContainText('Boʻsh stollar');
  await page.screenshot({ path: resolve(SHOTS, 'order-move-targets.png') });
  await where.getByRole('button', { name: 'Stol 12', exact: true }).click();
  const approval = page.getByRole('dialog', { name: '1 × Achchiq-chuchuk → Stol 12' });
  await enterPin(approval, '1111');
  await expect(approval).toHaveCount(0);
  await expect(page.getByTestId('check-rows').locator('.check-row')).toHaveCount(1);

  // The only dish left goes to free table 3: a new order there, and this one is gone.
  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Taomlarni koʻchirish' }).click();
  await bar.getByRole('button', { name: 'Hammasini tanlash' }).click();
  await bar.getByRole('button', { name: 'Koʻchirish' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Stol 3', exact: true }).click();
  await enterPin(page.getByRole('dialog'), '1111');
  await expect(page.getByTestId('order-screen')).toHaveCount(0);
  await expect(page.locator('.area-tabs')).toBeVisible();

  const source = openedAt('11')!.aggregate_id;
  await expect
    .poll(
      () =>
        eventsOf(source)
          .filter((e) => e.type === 'order.lines_moved')
          .map((e) => e.payload.to_order_id),
      { timeout: 20_000 },
    )
    .toEqual([openedAt('12')?.aggregate_id, openedAt('3')?.aggregate_id]);
  expect(openedAt('3')!.payload).toMatchObject({ guest_count: 1 });
});

test('Bill shows the guest check as it will print; ⋯ cancels an order nothing was sent for', async ({ page }) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await openTable(page, '1', 2);
  const bill = page.locator('.check-send button.bill');
  await expect(bill).toBeDisabled();
  await dish(page, 'Achchiq-chuchuk').click();
  await dish(page, 'Achchiq-chuchuk').click();
  await dish(page, 'Toshkent salati').click();

  await bill.click();
  const sheet = page.getByRole('dialog', { name: 'Hisob' });
  const paper = sheet.getByTestId('bill-paper');
  await expect(paper).toHaveCount(1);
  await expect(paper).toContainText('Stol: 1');
  await expect(paper).toContainText('Mehmonlar soni: 2');
  await expect(paper).toContainText('Achchiq-chuchuk');
  await expect(paper).toContainText('Toshkent salati');
  await expect(paper).toContainText('Bu fiskal chek emas');
  // The amount due on paper is the check's total on screen.
  const digits = (text: string) => text.replace(/\D/g, '');
  const total = digits(await page.getByTestId('grand-total').locator('.money').innerText());
  const lines = (await paper.innerText()).split('\n');
  expect(lines.filter((l) => l.includes('lovga')).map(digits)).toEqual([total]);
  await page.screenshot({ path: resolve(SHOTS, 'order-bill.png') });
  await sheet.getByRole('button', { name: 'Yopish' }).click();
  await expect(sheet).toHaveCount(0);

  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Buyurtmani bekor qilish' }).click();
  const ask = page.getByRole('dialog', { name: 'Buyurtmani bekor qilish' });
  await expect(ask).toContainText('Butun buyurtma bekor qilinadi va stol boʻshaydi.');
  await page.screenshot({ path: resolve(SHOTS, 'order-cancel-ask.png') });
  await ask.getByRole('button', { name: 'Ha, bekor qilish' }).click();
  await expect(page.getByTestId('order-screen')).toHaveCount(0);
  await expect(page.locator('.area-tabs')).toBeVisible();

  const orderId = () => openedAt('1')?.aggregate_id ?? '';
  await expect
    .poll(
      () =>
        eventsOf(orderId())
          .filter((e) => e.type === 'order.cancelled')
          .map((e) => e.payload),
      {
        timeout: 20_000,
      },
    )
    .toEqual([{}]);
});

test("an order with a sent dish is cancelled with a reason and the manager's PIN", async ({ page }) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await openTable(page, '2', 2);
  await dish(page, 'Toshkent salati').click();
  await sendButton(page).click();
  await expect(page.getByTestId('check-rows').locator('.check-row')).toHaveAttribute('data-status', 'sent');

  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Buyurtmani bekor qilish' }).click();
  const sheet = page.getByRole('dialog', { name: 'Buyurtmani bekor qilish' });
  await expect(sheet).toContainText('Taomlar oshxonaga yuborilgan');
  await sheet.getByRole('button', { name: 'Mehmon fikrini oʻzgartirdi' }).click();
  await expect(sheet.getByTestId('approval-summary')).toHaveText('Stol 2 · Buyurtmani bekor qilish');
  await page.screenshot({ path: resolve(SHOTS, 'order-cancel-sent.png') });
  await enterPin(sheet, '1111');
  await expect(page.getByTestId('order-screen')).toHaveCount(0);

  const orderId = () => openedAt('2')?.aggregate_id ?? '';
  await expect
    .poll(
      () =>
        eventsOf(orderId())
          .filter((e) => e.type === 'order.cancelled')
          .map((e) => e.payload),
      {
        timeout: 20_000,
      },
    )
    .toEqual([{ reason: 'reasonGuestChanged', authorized_by: MANAGER_ID }]);
});

test('⋯ Guest count and Move to another table continue on the floor for this order', async ({ page }) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await openTable(page, '4', 2);
  await dish(page, 'Toshkent salati').click();

  // Guest count: the floor shows with the guest count dialog of this order.
  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Mehmonlar soni' }).click();
  await expect(page.getByTestId('order-screen')).toHaveCount(0);
  const guests = page.getByRole('dialog');
  await expect(guests).toContainText('Stol 4 · Mehmonlar soni');
  await guests.locator('[data-guests="3"]').click();
  await expect(guests).toHaveCount(0);

  // Move to another table: the floor in its pick mode for this order; the
  // order moves to free table 6.
  await table(page, '4').click();
  await expect(page.locator('.topbar .order-title')).toHaveText('Stol 4 · 3\u00A0mehmon');
  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Boshqa stolga oʻtkazish' }).click();
  await expect(page.getByTestId('pick-notice')).toContainText('Qayerga oʻtkazamiz?');
  await table(page, '6').click();
  await expect(page.getByTestId('pick-notice')).toHaveCount(0);
  await table(page, '6').click();
  await expect(page.locator('.topbar .order-title')).toHaveText('Stol 6 · 3\u00A0mehmon');

  const orderId = () => openedAt('4')?.aggregate_id ?? '';
  await expect
    .poll(
      () =>
        eventsOf(orderId())
          .filter((e) => e.type === 'order.guests_changed' || e.type.startsWith('table.'))
          .map((e) => e.type),
      { timeout: 20_000 },
    )
    .toEqual(['order.guests_changed', 'table.joined', 'table.left']);
});

test('⋯ Serve together puts the ticked new dishes in one course', async ({ page }) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await openTable(page, '1', 2);
  await dish(page, 'Achchiq-chuchuk').click();
  await dish(page, 'Toshkent salati').click();
  await dish(page, 'Olivye').click();

  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Birga berish' }).click();
  const bar = page.getByTestId('pick-bar');
  await checkRow(page, 'Achchiq-chuchuk').locator('.row-main').click();
  await checkRow(page, 'Olivye').locator('.row-main').click();
  await expect(bar).toContainText('Tanlandi: 2');
  await bar.getByRole('button', { name: 'Kursga qoʻyish' }).click();
  const courses = page.getByRole('dialog', { name: 'Qaysi kurs?' });
  await page.screenshot({ path: resolve(SHOTS, 'order-serve-together.png') });
  await courses.getByRole('button', { name: '2-kurs' }).click();
  await expect(courses).toHaveCount(0);
  await expect(bar).toHaveCount(0);
  // Each course once, in course order: the salad left alone in the first.
  await expect(page.getByTestId('check-rows').locator('.course-header')).toHaveText(['1-kurs', '2-kurs']);

  const orderId = () =>
    hubState()
      .events.filter((e) => e.type === 'order.created' && (e.payload.table_ids as string[]).includes(tableId('1')))
      .at(-1)?.aggregate_id ?? '';
  await expect
    .poll(
      () =>
        eventsOf(orderId())
          .filter((e) => e.type === 'order.line_course_changed')
          .map((e) => e.payload.course_no),
      { timeout: 20_000 },
    )
    .toEqual([2, 2]);
});
