import { expect, test } from '@playwright/test';
import * as hubOrders from './hubOrders';
import { type PrivateHub, admin, startPrivateHub } from './privateHub';
import { saveScreenshot } from './screenshots';

// What the hub says about a sending stays on screen until someone has seen
// it: a dish that went onto a new check because its check was closed, and a
// refund split across the payments it returns (the stand-in hub is told to
// send these with the next event it accepts).

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

test('a dish on a new check and a split refund are noted until "Got it"', async ({ browser }) => {
  test.setTimeout(90_000);
  const { page, errors } = await hubOrders.tablet(browser, hub, staff.waiter.pin);
  try {
    const label = page.locator('.table-label', { hasText: /^5$/ });
    await page.locator('button.table', { has: label }).click();
    await page.getByRole('dialog').locator('[data-guests="2"]').click();
    await expect.poll(() => hubOrders.orderOn(hub, '5'), { timeout: 20_000 }).not.toBeUndefined();

    await admin(hub, 'POST', '/fault', {
      fault: 'notice',
      code: 'CHECK_REOPENED',
      details: { order_number: 'T01-000077' },
    });
    await page.getByTestId('dish-grid').getByRole('button', { name: 'Olivye', exact: true }).click();
    const reopened = page.getByTestId('reopened-note');
    await expect(reopened).toContainText('Chek yopilgan edi — taom yangi chekka tushdi');
    await expect(reopened.locator('li')).toHaveText('Olivye → #T01-000077');

    await admin(hub, 'POST', '/fault', {
      fault: 'notice',
      code: 'REFUND_ALLOCATED',
      details: {
        refund_id: 'r1',
        allocations: [
          { tender_type: 'cash', amount: 5_000_000 },
          { tender_type: 'card', amount: 2_500_000 },
        ],
      },
    });
    await page.getByTestId('dish-grid').getByRole('button', { name: 'Olivye', exact: true }).click();
    const split = page.getByTestId('refund-split-note');
    await expect(split.locator('li')).toHaveText('Naqd: 50\u00A0000 soʻm · Karta: 25\u00A0000 soʻm');

    await saveScreenshot(page, 'hub-notes');
    // Going to the floor and back loses neither.
    await page.getByRole('button', { name: 'Orqaga' }).click();
    await expect(reopened).toBeVisible();
    await expect(split).toBeVisible();
    await reopened.getByRole('button', { name: 'Tushunarli' }).click();
    await split.getByRole('button', { name: 'Tushunarli' }).click();
    await expect(reopened).toHaveCount(0);
    await expect(split).toHaveCount(0);
    expect(errors).toEqual([]);
  } finally {
    await page.context().close();
  }
});
