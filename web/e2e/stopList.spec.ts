import { type Browser, type Page, expect, test } from '@playwright/test';
import { type PrivateHub, linkAndSignIn, startPrivateHub } from './privateHub';
import { longPress } from './touch';

// A waiter puts a dish on the stop list from the order screen: a finger held
// on its card opens the dialog (and adds nothing), a wrong PIN keeps it open,
// the manager's PIN stops the dish at the hub, which records the manager as
// the approver. The card turns sold out here and on a second tablet, a tap on
// it adds nothing, the check warns that a dish on it is stopped; resuming
// brings the dish back on both tablets.

interface StopChange {
  menu_item_id: string;
  action: string;
  reason?: string;
  employee_id: string;
  authorized_by: string;
  at: string;
}

const DISH = 'Achchiq-chuchuk';
const SOLD_OUT = 'Tugagan';
// The menu follows the hub on every second link cycle (3 s each); a realtime
// signal brings it sooner. Three cycles cover one already under way.
const MENU_FOLLOWS_MS = 10_000;

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

async function stopChanges(): Promise<StopChange[]> {
  const answer = await hub.admin('GET', '/stop-changes');
  expect(answer.status, answer.text).toBe(200);
  return (answer.body as { changes: StopChange[] }).changes;
}
const dishId = (name: string) =>
  (hub.hub.state.sections as unknown as { menu_items: { id: string; name: unknown }[] }).menu_items.find((i) =>
    JSON.stringify(i.name).includes(name),
  )!.id;

const dish = (page: Page) => page.getByTestId('dish-grid').getByRole('button', { name: DISH, exact: true });
const rows = (page: Page) => page.getByTestId('check-rows').locator('.check-row');
const table = (page: Page, label: string) =>
  page.locator('button.table', { has: page.locator('.table-label', { hasText: new RegExp(`^${label}$`) }) });

// A touch tablet of its own (its own device on the hub), linked and signed in.
async function tablet(browser: Browser, pin: string): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, hasTouch: true });
  const page = await context.newPage();
  await linkAndSignIn(page, hub, pin);
  await expect(page.locator('.topbar .conn')).toHaveAttribute('data-connection', 'online', { timeout: 20_000 });
  return page;
}

async function openTable(page: Page, label: string): Promise<void> {
  await table(page, label).click();
  await page.getByRole('dialog').locator('[data-guests="2"]').click();
  await expect(page.getByTestId('dish-grid')).toBeVisible();
}

async function enterPin(dialog: ReturnType<Page['getByRole']>, pin: string): Promise<void> {
  for (const d of pin) await dialog.locator(`.keypad button[data-key="${d}"]`).click();
}

// The finger held on the dish card opens the dialog of `title`; lifting it adds nothing.
async function holdDish(page: Page, title: string) {
  const dialog = page.getByRole('dialog', { name: `${DISH} · ${title}` });
  await longPress(page, dish(page), dialog);
  await expect(dialog.getByTestId('approval-summary')).toHaveText(`${DISH} · ${title}`);
  await expect(rows(page)).toHaveCount(1);
  await expect(rows(page).locator('.row-qty')).toHaveText('1×');
  return dialog;
}

test('a waiter stops a dish with the manager’s PIN and resumes it; both tablets follow', async ({ browser }) => {
  test.setTimeout(120_000);
  const waiter = await tablet(browser, staff.waiter.pin);
  const other = await tablet(browser, staff.waiter.pin);
  await openTable(waiter, '8');
  await dish(waiter).click();
  await expect(rows(waiter)).toHaveCount(1);
  await openTable(other, '9');
  await expect(dish(other).locator('.dish-soldout')).toHaveCount(0);

  const stop = await holdDish(waiter, 'Tugadi deb belgilash');
  await enterPin(stop, '9999');
  await expect(stop.getByRole('alert')).toHaveText('PIN notoʻgʻri yoki ruxsat yoʻq');
  await expect(stop).toBeVisible();
  expect(await stopChanges()).toEqual([]);

  await enterPin(stop, staff.manager.pin);
  await expect(stop).toHaveCount(0);
  expect(await stopChanges()).toEqual([
    {
      menu_item_id: dishId(DISH),
      action: 'stop',
      reason: 'manual',
      employee_id: staff.waiter.id,
      authorized_by: staff.manager.id,
      at: expect.any(String),
    },
  ]);
  await expect(dish(waiter).locator('.dish-soldout')).toHaveText(SOLD_OUT);
  await expect(dish(waiter)).toBeDisabled();
  await expect(dish(other).locator('.dish-soldout')).toHaveText(SOLD_OUT, { timeout: MENU_FOLLOWS_MS });

  // The check already has the dish: the waiter is told to warn the guest.
  const banner = waiter.getByTestId('stopped-in-check');
  await expect(banner).toContainText('Chekdagi taom stop-roʻyxatda');
  await expect(banner).toContainText(DISH);
  await expect(banner).toContainText('Mehmonga ayting — oshxona uni tayyorlay olmaydi');
  await banner.getByRole('button', { name: 'Yopish' }).click();
  await expect(banner).toHaveCount(0);

  // A tap on the sold-out card adds nothing, on either tablet.
  await dish(waiter).click({ force: true });
  await dish(other).click({ force: true });
  await expect(rows(waiter).locator('.row-qty')).toHaveText('1×');
  await expect(other.getByTestId('check-rows')).toHaveCount(0);

  const resume = await holdDish(waiter, 'Menyuga qaytarish');
  await enterPin(resume, staff.manager.pin);
  await expect(resume).toHaveCount(0);
  expect((await stopChanges()).map((c) => [c.action, c.employee_id, c.authorized_by])).toEqual([
    ['stop', staff.waiter.id, staff.manager.id],
    ['resume', staff.waiter.id, staff.manager.id],
  ]);
  await expect(dish(waiter).locator('.dish-soldout')).toHaveCount(0);
  await expect(dish(other).locator('.dish-soldout')).toHaveCount(0, { timeout: MENU_FOLLOWS_MS });
  await dish(other).click();
  await expect(rows(other)).toHaveCount(1);
});
