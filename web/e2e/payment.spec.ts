import { type Page, expect, test } from '@playwright/test';
import { type StoredEvent, storedEvents, tablet } from './hubOrders';
import { type PrivateHub, admin, startPrivateHub } from './privateHub';
import { saveScreenshot } from './screenshots';

// The cashier takes the money through the payment screen against hub-dev:
// what the screen shows and what the hub stores are the same figures.

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

const table = (page: Page, label: string) =>
  page.locator('button.table', { has: page.locator('.table-label', { hasText: new RegExp(`^${label}$`) }) });
const dish = (page: Page, name: string) => page.getByTestId('dish-grid').getByRole('button', { name, exact: true });
const pad = (page: Page) => page.getByTestId('payment-pad');
const key = (page: Page, k: string) => pad(page).locator(`.pay-keypad button[data-key="${k}"]`);

// A table with the dishes on it, then the check's payment screen.
async function toPayment(page: Page, label: string, dishes: string[]) {
  await table(page, label).click();
  await page.getByRole('dialog').locator('[data-guests="2"]').click();
  await expect(page.getByTestId('order-screen')).toBeVisible();
  for (const name of dishes) {
    await page.getByRole('searchbox', { name: 'Taom qidirish' }).fill(name);
    await dish(page, name).click();
  }
  await page.locator('.check-send button.pay').click();
  await expect(page.getByTestId('payment-screen')).toBeVisible();
}

// The payment events the hub stored for a check, once all three are there.
async function paymentEvents(checkId?: string): Promise<StoredEvent[]> {
  let found: StoredEvent[] = [];
  await expect
    .poll(async () => {
      const events = await storedEvents(hub);
      const closed = events.filter((e) => e.type === 'check.closed' && (!checkId || e.aggregate_id === checkId));
      const ids = new Set(closed.map((e) => e.aggregate_id));
      found = events.filter(
        (e) =>
          ids.has(e.aggregate_id) ||
          (e.type === 'payment.captured' && ids.has(e.payload.check_id as string)) ||
          (e.type === 'check.locked' && ids.has(e.aggregate_id)),
      );
      return closed.length;
    })
    .toBeGreaterThan(0);
  return found;
}

test('47 300 so’m in cash: 47 000 due, rounding −300, change from 50 000; the hub stores the same', async ({
  browser,
}) => {
  test.setTimeout(90_000);
  const { page, errors } = await tablet(browser, hub, staff.cashier.pin);
  await toPayment(page, '3', ['Qovurma lagʻmon']);
  await expect(page.getByTestId('amount-due')).toHaveText(/^47\D000\D/);
  await expect(page.getByTestId('rounding')).toContainText(/300/);
  await expect(pad(page).getByRole('button', { name: 'Toʻlovni yakunlash' })).toBeDisabled();
  for (const k of ['5', '000', '0']) await key(page, k).click();
  await expect(page.getByTestId('received')).toHaveText(/^50\D000\D/);
  await expect(page.getByTestId('change')).toContainText(/3\D000/);
  await saveScreenshot(page, 'payment-cash');
  await pad(page).getByRole('button', { name: 'Toʻlovni yakunlash' }).click();
  const result = page.getByTestId('payment-result');
  await expect(result.getByText('Toʻlandi')).toBeVisible();
  await expect(result.getByTestId('result-change')).toContainText(/3\D000/);

  const events = await paymentEvents();
  expect(events.map((e) => e.type)).toEqual(['check.locked', 'payment.captured', 'check.closed']);
  const [, captured, closed] = events;
  expect(captured.payload).toMatchObject({
    tender_type: 'cash',
    amount: 4_700_000,
    rounding_amount: -30_000,
    change_amount: 300_000,
  });
  expect(closed.payload.totals).toMatchObject({ grand_total: 4_730_000, rounding_amount: -30_000, payable: 4_700_000 });

  await result.getByRole('button', { name: 'Stollar' }).click();
  await expect(page.locator('.area-tabs')).toBeVisible();
  expect(errors).toEqual([]);
});

test('a double tap on "Terminal approved" takes the card payment once', async ({ browser }) => {
  test.setTimeout(90_000);
  const { page, errors } = await tablet(browser, hub, staff.cashier.pin);
  await toPayment(page, '4', ['Manti']);
  await pad(page).getByRole('radio', { name: 'Karta' }).click();
  await expect(page.getByTestId('rounding')).toHaveCount(0);
  await pad(page).getByRole('button', { name: 'Karta bilan toʻlash' }).click();
  await expect(pad(page)).toContainText('Terminalda tasdiqlang…');
  await pad(page).getByRole('button', { name: 'Terminal tasdiqladi' }).dblclick();
  await expect(page.getByTestId('payment-result').getByText('Toʻlandi')).toBeVisible();
  const events = await paymentEvents();
  const checkId = events.find((e) => e.type === 'payment.captured' && e.payload.tender_type === 'card')!.payload
    .check_id;
  // A second payment would have been pushed with the first: the same push stored them.
  const card = (await storedEvents(hub)).filter((e) => e.type === 'payment.captured' && e.payload.check_id === checkId);
  expect(card).toHaveLength(1);
  expect(card[0].payload).toMatchObject({ tender_type: 'card', amount: 4_180_000, rounding_amount: 0 });
  expect(errors).toEqual([]);
});

test('5 500 000 so’m in cash is stopped by the hub’s cash limit; the card takes it', async ({ browser }) => {
  test.setTimeout(90_000);
  // One kebab at 5 000 000 so'm: a check above the floor, in the code with a limit.
  const items = (hub.hub.state.sections as unknown as { menu_items: { id: string; base_price: number }[] }).menu_items;
  await admin(
    hub,
    'PUT',
    '/reference/menu_items',
    items.map((i) => (i.id === 'eaf4644d-e647-5bd2-a086-2073061ebc58' ? { ...i, base_price: 500_000_000 } : i)),
  );
  const { page, errors } = await tablet(browser, hub, staff.cashier.pin);
  await toPayment(page, '5', ['Qoʻy goʻshti kabob']);
  await pad(page).getByRole('button', { name: 'Qaytimsiz' }).click();
  await pad(page).getByRole('button', { name: 'Toʻlovni yakunlash' }).click();
  const banner = page.getByTestId('cash-limit');
  await expect(banner).toContainText('10202001001000000');
  await expect(banner).toBeInViewport();
  await saveScreenshot(page, 'payment-cash-limit');
  await expect(page.getByTestId('payment-result')).toHaveCount(0);

  await pad(page).getByRole('radio', { name: 'Karta' }).click();
  await expect(banner).toHaveCount(0);
  await pad(page).getByRole('button', { name: 'Karta bilan toʻlash' }).click();
  await pad(page).getByRole('button', { name: 'Terminal tasdiqladi' }).click();
  await expect(page.getByTestId('payment-result').getByText('Toʻlandi')).toBeVisible();
  const events = await storedEvents(hub);
  const kebab = events.filter((e) => e.type === 'payment.captured' && e.payload.amount === 550_000_000);
  expect(kebab.map((e) => e.payload.tender_type)).toEqual(['card']);
  expect(errors).toEqual([]);
});
