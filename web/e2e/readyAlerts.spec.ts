import { type BrowserContext, type Page, expect, test } from '@playwright/test';
import * as hubOrders from './hubOrders';
import { type PrivateHub, admin, startPrivateHub } from './privateHub';
import { saveScreenshot } from './screenshots';

// The kitchen says a ticket is ready: the waiter who serves the order sees
// the table, the dishes and "ready for pickup" on whatever screen is open;
// a manager on another tablet, who does not serve that order, sees nothing.

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

const pages: Page[] = [];
test.afterEach(async () => {
  await Promise.all(pages.splice(0).map((p) => (p.context() as BrowserContext).close()));
});

test('a ready ticket reaches its waiter and no one else', async ({ browser }) => {
  test.setTimeout(120_000);
  const waiter = await hubOrders.tablet(browser, hub, staff.waiter.pin);
  const manager = await hubOrders.tablet(browser, hub, staff.manager.pin);
  pages.push(waiter.page, manager.page);
  const page = waiter.page;

  const label = page.locator('.table-label', { hasText: /^4$/ });
  await page.locator('button.table', { has: label }).click();
  await page.getByRole('dialog').locator('[data-guests="2"]').click();
  await page.getByTestId('dish-grid').getByRole('button', { name: 'Achchiq-chuchuk', exact: true }).click();
  await page.locator('.check-send button.send').click();

  await expect.poll(() => hubOrders.orderOn(hub, '4'), { timeout: 20_000 }).not.toBeUndefined();
  const orderId = await hubOrders.orderOn(hub, '4');
  const ticketOf = async () => {
    const answer = await hub.admin('GET', `/tickets?order_id=${orderId}`);
    return (answer.body as { tickets: { kind: string; ticket_id: string }[] }).tickets.find((k) => k.kind === 'kitchen')
      ?.ticket_id;
  };
  await expect.poll(ticketOf, { timeout: 20_000 }).not.toBeUndefined();
  await admin(hub, 'POST', `/tickets/${await ticketOf()}/ready`);

  const alert = page.getByTestId('ready-alerts').locator('li');
  await expect(alert).toHaveText('Stol 4 · Achchiq-chuchuk · Tayyor, olib ketingYopish');
  await expect(manager.page.getByTestId('ready-alerts')).toHaveCount(0);
  await saveScreenshot(page, 'ready-alert');

  await alert.getByRole('button', { name: 'Yopish' }).click();
  await expect(page.getByTestId('ready-alerts')).toHaveCount(0);
  expect([...waiter.errors, ...manager.errors]).toEqual([]);
});
