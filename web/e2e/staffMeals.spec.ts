import { type Page, expect, test } from '@playwright/test';
import * as hubOrders from './hubOrders';
import { type PrivateHub, startPrivateHub } from './privateHub';
import { saveScreenshot } from './screenshots';

// The staff meal queue on a cashier's tablet: the count in More, a meal taken
// in cash, and a meal decided on another tablet leaving the list (its open
// dialog with it). A waiter has no such entry.

interface HubMeals {
  staffMeals: { id: string; employee_name: string; status: string; tender: string | null }[];
}

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

const meals = () => (hub.hub as unknown as { state: HubMeals }).state.staffMeals;

async function openQueue(page: Page) {
  await page.getByRole('button', { name: 'Yana' }).click();
  await page
    .getByRole('dialog')
    .getByRole('button', { name: /^Xodimlar ovqati/ })
    .click();
  return page.getByTestId('staff-meals');
}

test('a cashier takes a staff meal in cash; one decided elsewhere leaves the queue', async ({ browser }) => {
  test.setTimeout(120_000);
  const cashier = await hubOrders.tablet(browser, hub, staff.cashier.pin);
  const second = await hubOrders.tablet(browser, hub, staff.cashier.pin);
  const waiter = await hubOrders.tablet(browser, hub, staff.waiter.pin);
  try {
    await waiter.page.getByRole('button', { name: 'Yana' }).click();
    await expect(waiter.page.getByRole('dialog').getByRole('button', { name: /^Xodimlar ovqati/ })).toHaveCount(0);

    const page = cashier.page;
    await page.getByRole('button', { name: 'Yana' }).click();
    await expect(page.getByRole('dialog').getByRole('button', { name: 'Xodimlar ovqati (2)' })).toBeVisible();
    await page.getByRole('dialog').getByRole('button', { name: 'Xodimlar ovqati (2)' }).click();
    const queue = page.getByTestId('staff-meals');
    const [first, other] = meals();
    await queue.getByRole('button', { name: new RegExp(first.employee_name) }).click();
    const dialog = page.getByRole('dialog', { name: first.employee_name });
    await expect(dialog).toContainText('Kassirni kutmoqda');
    await expect(dialog).toContainText('Xodim chegirmasi: 30%');
    await saveScreenshot(page, 'staff-meal-dialog');
    await dialog.getByRole('button', { name: 'Naqd olindi' }).click();
    await expect(dialog).toHaveCount(0);
    await expect(queue.locator('.meal-tile')).toHaveCount(1);
    expect(meals().find((m) => m.id === first.id)).toMatchObject({ status: 'approved', tender: 'cash' });

    // The other tablet has the remaining meal open when this one rejects it.
    const otherQueue = await openQueue(second.page);
    await otherQueue.getByRole('button', { name: new RegExp(other.employee_name) }).click();
    const otherDialog = second.page.getByRole('dialog', { name: other.employee_name });
    await expect(otherDialog).toBeVisible();
    await queue.getByRole('button', { name: new RegExp(other.employee_name) }).click();
    const rejectDialog = page.getByRole('dialog', { name: other.employee_name });
    await rejectDialog.getByRole('button', { name: 'Rad etish' }).click();
    await rejectDialog.getByLabel('Rad etish sababi').fill('Menyuda yoʻq');
    await rejectDialog.getByRole('button', { name: 'Rad etish' }).click();
    await expect(queue).toContainText('Kutayotgan buyurtma yoʻq');
    await expect(otherDialog).toHaveCount(0, { timeout: 10_000 });
    await expect(otherQueue).toContainText('Kutayotgan buyurtma yoʻq');
    expect(meals().find((m) => m.id === other.id)).toMatchObject({ status: 'rejected' });
    expect([...cashier.errors, ...second.errors, ...waiter.errors]).toEqual([]);
  } finally {
    for (const t of [cashier, second, waiter]) await t.page.context().close();
  }
});
