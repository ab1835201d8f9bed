import { type Page, expect, test } from '@playwright/test';
import * as hubOrders from './hubOrders';
import { type PrivateHub, startPrivateHub } from './privateHub';
import { saveScreenshot } from './screenshots';

// The fish is finished: the manager stops the "Baliq" group on one tablet,
// and the fish dishes turn "sold out" on a waiter's order screen on another
// tablet within a link cycle; reopened, they come back. A waiter does not
// see stop groups in More at all.

const SOLD_OUT = 'Tugagan';
const MENU_FOLLOWS_MS = 10_000;

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

const fishKebab = (page: Page) =>
  page.getByTestId('dish-grid').getByRole('button', { name: 'Baliq kabob', exact: true });

async function openMore(page: Page) {
  await page.getByRole('button', { name: 'Yana' }).click();
  return page.getByRole('dialog');
}

test('a stopped group greys its dishes on another tablet, and reopening brings them back', async ({ browser }) => {
  test.setTimeout(120_000);
  const manager = await hubOrders.tablet(browser, hub, staff.manager.pin);
  const waiter = await hubOrders.tablet(browser, hub, staff.waiter.pin);
  try {
    await expect((await openMore(waiter.page)).getByRole('button', { name: 'Stop guruhlar' })).toHaveCount(0);
    await waiter.page.locator('.dialog-backdrop').click({ position: { x: 5, y: 5 } });
    const label = waiter.page.locator('.table-label', { hasText: /^6$/ });
    await waiter.page.locator('button.table', { has: label }).click();
    await waiter.page.getByRole('dialog').locator('[data-guests="2"]').click();
    await waiter.page.getByPlaceholder('Taom qidirish').fill('Baliq');
    await expect(fishKebab(waiter.page).locator('.dish-soldout')).toHaveCount(0);

    const page = manager.page;
    await (await openMore(page)).getByRole('button', { name: 'Stop guruhlar' }).click();
    const fish = page.getByTestId('stop-group').filter({ hasText: 'Baliq' });
    await expect(fish).toContainText('Taomlar: 4');
    await expect(fish).toContainText('Faol');
    await fish.getByRole('button', { name: 'Stopga qoʻyish' }).click();
    const dialog = page.getByRole('dialog', { name: 'Stopga qoʻyish: Baliq' });
    await expect(dialog.getByRole('button', { name: 'Kun oxirigacha' })).toHaveAttribute('aria-pressed', 'true');
    await expect(dialog).toContainText('Toʻxtatiladi: 4');
    await dialog.getByLabel('Sabab (ixtiyoriy)').fill('  Baliq tugadi  ');
    await saveScreenshot(page, 'stop-group-dialog');
    await dialog.getByRole('button', { name: 'Stopga qoʻyish' }).click();
    await expect(dialog).toHaveCount(0);
    await expect(fish).toContainText('Toʻxtatilgan');
    await expect(fish).toContainText('Baliq tugadi');
    await saveScreenshot(page, 'stop-groups');

    await expect(fishKebab(waiter.page).locator('.dish-soldout')).toHaveText(SOLD_OUT, { timeout: MENU_FOLLOWS_MS });

    await fish.getByRole('button', { name: 'Qayta ochish' }).click();
    await expect(fish).toContainText('Faol');
    await expect(fishKebab(waiter.page).locator('.dish-soldout')).toHaveCount(0, { timeout: MENU_FOLLOWS_MS });
    expect([...manager.errors, ...waiter.errors]).toEqual([]);
  } finally {
    await manager.page.context().close();
    await waiter.page.context().close();
  }
});
