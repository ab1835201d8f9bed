import { expect, test } from '@playwright/test';
import * as hubOrders from './hubOrders';
import { type PrivateHub, admin, startPrivateHub } from './privateHub';
import { saveScreenshot } from './screenshots';

// Dish cards show the menu's pictures once they are on the tablet, and keep
// showing them with the hub's plug pulled: a card never waits for the network.

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

test('dish pictures show on the cards, are kept, and stay with the hub unreachable', async ({ browser }) => {
  test.setTimeout(90_000);
  const { page, errors } = await hubOrders.tablet(browser, hub, staff.waiter.pin);
  const card = (name: string) => page.getByTestId('dish-grid').getByRole('button', { name, exact: true });
  const openTable = async (n: number) => {
    await page
      .locator('button.table', { has: page.locator('.table-label', { hasText: new RegExp(`^${n}$`) }) })
      .click();
    await page.getByRole('dialog').locator('[data-guests="2"]').click();
  };

  await openTable(3);
  await page.getByPlaceholder('Taom qidirish').fill('salat');
  await expect(card('Toshkent salati').locator('img.dish-picture')).toBeVisible({ timeout: 15_000 });
  // A dish without a picture keeps its plain card.
  await expect(card('Mol tili salati').locator('img')).toHaveCount(0);
  const kept = await page.evaluate(async () => (await (await caches.open('kavrol-menu-thumbs-v1')).keys()).length);
  expect(kept).toBeGreaterThanOrEqual(4);
  await saveScreenshot(page, 'order-menu-pictures');

  await admin(hub, 'POST', '/fault', { fault: 'offline' });
  try {
    await page.getByRole('button', { name: 'Orqaga' }).click();
    await openTable(4);
    await page.getByPlaceholder('Taom qidirish').fill('salat');
    await expect(card('Toshkent salati').locator('img.dish-picture')).toBeVisible();
  } finally {
    await admin(hub, 'POST', '/fault', { fault: 'clear' });
  }
  expect(errors).toEqual([]);
});
