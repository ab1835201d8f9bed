import { type Browser, type Page, expect, test } from '@playwright/test';
import { kitchenLines, orderOn, storedEvents, tablet } from './hubOrders';
import { type PrivateHub, admin, startPrivateHub } from './privateHub';

// The ⋯ entries "Link a guest" and "Add a manual line" on a linked tablet
// against hub-dev: a waiter finds a guest of the demo CRM by phone and links
// them (the check warns of the guest's alerts; the hub stores the id only), a
// manager adds a hand-typed line that shows on the check and on the hub's
// order and never reaches a kitchen ticket. Without the hub, or with a broken
// answer, the search says so. Everything is done on the screens; the hub's
// admin reads and its order book are only read.

interface HubOrders {
  book: { orders: Record<string, { guestId?: string; lines: { lineId: string; custom?: boolean; qty: number }[] }> };
}

// Rustam Aliyev of the demo CRM: one alert. An anonymous guest's phone is never found.
const RUSTAM = {
  id: '0193b7a2-0000-7000-8000-000000000102',
  name: 'Rustam Aliyev',
  alert: 'Laktoza — sut mahsulotlarisiz',
};
const ANONYMOUS_PHONE = '+998 90 000 00 01';

let hub: PrivateHub;
let waiterPin: string;
let managerPin: string;

test.beforeAll(async () => {
  const started = await startPrivateHub();
  hub = started.hub;
  waiterPin = started.staff.waiter.pin;
  managerPin = started.staff.manager.pin;
});
test.afterAll(async () => hub?.close());

const eventsOf = async (orderId: string, type: string) =>
  (await storedEvents(hub)).filter((e) => e.aggregate_id === orderId && e.type === type);

const table = (page: Page, label: string) =>
  page.locator('button.table', { has: page.locator('.table-label', { hasText: new RegExp(`^${label}$`) }) });
const rows = (page: Page) => page.getByTestId('check-rows').locator('.check-row');
const connection = (page: Page) => page.locator('.topbar .conn');
const more = (page: Page) => page.getByRole('dialog', { name: 'Boshqa amallar' });
const guestDialog = (page: Page) => page.getByRole('dialog', { name: 'Mehmonni bogʻlash' });

const terminal = (browser: Browser, pin: string) => tablet(browser, hub, pin);

// A free table opened for two with one salad, sent to the kitchen.
async function openWithSalad(page: Page, label: string): Promise<void> {
  await table(page, label).click();
  await page.getByRole('dialog').locator('[data-guests="2"]').click();
  await page.getByTestId('dish-grid').getByRole('button', { name: 'Achchiq-chuchuk', exact: true }).click();
  await page.locator('.check-send button.send').click();
  await expect(rows(page).filter({ hasText: 'Achchiq-chuchuk' })).toHaveAttribute('data-status', 'sent');
}

async function openGuestDialog(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await more(page).getByRole('button', { name: 'Mehmonni bogʻlash' }).click();
  await expect(guestDialog(page)).toBeVisible();
}

async function search(page: Page, phone: string): Promise<void> {
  await guestDialog(page).getByLabel('Mehmon telefoni').fill(phone);
  await guestDialog(page).getByRole('button', { name: 'Qidirish' }).click();
}

test('a waiter links a guest by phone and a manager adds a manual line', async ({ browser }) => {
  test.setTimeout(90_000);
  const { page, errors } = await terminal(browser, waiterPin);
  await openWithSalad(page, '7');

  // A waiter may not type lines by hand: the entry is not offered.
  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await expect(more(page).getByRole('button', { name: 'Qoʻlda qator qoʻshish' })).toHaveCount(0);
  await more(page).getByRole('button', { name: 'Mehmonni bogʻlash' }).click();

  await search(page, '90 12');
  await expect(guestDialog(page).getByRole('alert')).toHaveText(
    'Telefon raqamida 9\u00A0tadan 15\u00A0tagacha raqam boʻlsin',
  );
  await search(page, ANONYMOUS_PHONE);
  await expect(guestDialog(page)).toContainText('Bu telefon bilan mehmon topilmadi');
  await search(page, '+998 (93) 555-00-11');
  const found = guestDialog(page).getByTestId('guest-found');
  await expect(found).toContainText(RUSTAM.name);
  await expect(found).toContainText(RUSTAM.alert);
  await found.getByRole('button', { name: 'Bogʻlash' }).click();
  await expect(guestDialog(page)).toHaveCount(0);

  // The check warns of the guest's alert; the hub got the id and nothing else.
  const banner = page.getByTestId('guest-alerts');
  await expect(banner).toContainText(`Eʼtibor bering — mehmon ${RUSTAM.name}`);
  await expect(banner).toContainText(RUSTAM.alert);
  await expect.poll(() => orderOn(hub, '7'), { timeout: 20_000 }).toBeDefined();
  const orderId = (await orderOn(hub, '7'))!;
  await expect
    .poll(async () => (await eventsOf(orderId, 'order.guest_set')).map((e) => e.payload), { timeout: 20_000 })
    .toEqual([{ guest_id: RUSTAM.id }]);
  expect((hub.hub as unknown as HubOrders).book.orders[orderId].guestId).toBe(RUSTAM.id);

  // The manager takes over the tablet.
  await page.locator('.topbar .back').click();
  await page.getByRole('button', { name: 'Qulflash' }).click();
  await page.getByRole('button', { name: 'PIN kiritish' }).click();
  for (const d of managerPin) await page.locator(`.keypad button[data-key="${d}"]`).click();
  await table(page, '7').click();
  await expect(page.getByTestId('guest-alerts')).toContainText(RUSTAM.alert);

  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await more(page).getByRole('button', { name: 'Qoʻlda qator qoʻshish' }).click();
  const form = page.getByRole('dialog', { name: 'Qoʻlda qator qoʻshish' });
  const add = form.getByRole('button', { name: 'Chekka qoʻshish' });
  await form.getByLabel('Nomi').fill('  Gullar  ');
  await form.getByLabel('Narxi, soʻm').fill('25 000');
  await form.getByLabel('Soni').fill('2,5555');
  await expect(form).toContainText('Sonini yozing: 1, 2,5 yoki 0,125');
  await expect(add).toBeDisabled();
  await form.getByLabel('Soni').fill('2,5');
  await form.getByRole('radio', { name: 'QQS 0%' }).click();
  await add.click();
  await expect(form).toHaveCount(0);

  const flowers = rows(page).filter({ hasText: 'Gullar' });
  await expect(flowers).toHaveAttribute('data-status', 'sent');
  await expect(flowers.locator('.row-qty')).toHaveText('2,5×');
  await expect(flowers.locator('.row-amount')).toHaveText(/^62\s500/);
  // Not a dish the kitchen could make another portion of.
  await expect(flowers.getByRole('button', { name: '+ Gullar' })).toBeDisabled();
  // Nothing new waits for the kitchen.
  await expect(page.locator('.check-send button.send')).toBeDisabled();

  await expect
    .poll(async () => (await eventsOf(orderId, 'order.custom_line_added')).map((e) => e.payload), { timeout: 20_000 })
    .toEqual([
      {
        line_id: expect.any(String),
        name: 'Gullar',
        qty: 2.5,
        unit_price: 2_500_000,
        tax_rate_bp: 0,
        check_id: expect.any(String),
      },
    ]);
  const lineId = (await eventsOf(orderId, 'order.custom_line_added'))[0].payload.line_id as string;
  expect((hub.hub as unknown as HubOrders).book.orders[orderId].lines.find((l) => l.lineId === lineId)).toMatchObject({
    custom: true,
    qty: 2.5,
  });
  const kitchen = await kitchenLines(hub, orderId);
  expect(kitchen).toHaveLength(1);
  expect(kitchen).not.toContain(lineId);
  expect(errors).toEqual([]);
  await page.context().close();
});

test('the search says so when the hub is out of reach or answers nonsense', async ({ browser }) => {
  test.setTimeout(60_000);
  const { page, errors } = await terminal(browser, waiterPin);
  try {
    await openWithSalad(page, '8');
    await page.route('**/guests/lookup**', (route) => route.fulfill({ status: 200, body: '{"guest": {"id": 7}}' }));
    await openGuestDialog(page);
    await search(page, '+998 93 555 00 11');
    await expect(guestDialog(page).getByRole('alert')).toHaveText(
      'Serverga ulanib boʻlmadi — manzil va Wi-Fi ni tekshiring',
    );
    await page.unroute('**/guests/lookup**');

    await admin(hub, 'POST', '/fault', { fault: 'offline' });
    await expect(connection(page)).toHaveAttribute('data-connection', 'no-hub', { timeout: 10_000 });
    await search(page, '+998 93 555 00 11');
    await expect(guestDialog(page).getByRole('alert')).toHaveText('Mehmonni qidirish uchun server bilan aloqa kerak');
    await expect(guestDialog(page).getByTestId('guest-found')).toHaveCount(0);
    expect(errors).toEqual([]);
  } finally {
    await admin(hub, 'POST', '/fault', { fault: 'clear' });
    await page.context().close();
  }
});
