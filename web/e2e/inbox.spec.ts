import { expect, test } from '@playwright/test';
import * as hubOrders from './hubOrders';
import { type PrivateHub, admin, startPrivateHub } from './privateHub';
import { saveScreenshot } from './screenshots';

// The bell: the waiter's notifications and the news, counted, opened, marked
// read; a new one the hub announces shows at once. A message comes from
// other people, so whatever it holds shows as text.

interface HubInbox {
  inbox: { title: string; read_at: string | null }[];
  news: { read_by: string[] }[];
}

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

test('notifications reach the bell, open as text and are marked read', async ({ browser }) => {
  test.setTimeout(90_000);
  const { page, errors } = await hubOrders.tablet(browser, hub, staff.waiter.pin);
  try {
    const bell = page.getByTestId('inbox-bell');
    // The demo waiter has one notification and one news item waiting.
    await expect(bell).toHaveAccessibleName('Bildirishnomalar: oʻqilmagan: 2');

    const trap = '<img src=x onerror="window.__inboxTrap=1">';
    await admin(hub, 'POST', '/inbox', { employee_id: staff.waiter.id, title: 'Smena jadvali', body: trap });
    await expect(bell).toHaveAccessibleName('Bildirishnomalar: oʻqilmagan: 3');

    await bell.click();
    const sheet = page.getByRole('dialog', { name: 'Bildirishnomalar' });
    await expect(sheet.getByRole('tab', { name: 'Bildirishnomalar (2)' })).toHaveAttribute('aria-selected', 'true');
    const item = sheet.getByRole('button', { name: /Smena jadvali/ });
    await expect(item).toContainText(trap);
    await saveScreenshot(page, 'inbox-sheet');
    await item.click();
    await expect(sheet.getByTestId('inbox-open')).toContainText(trap);
    expect(await sheet.locator('img').count()).toBe(0);
    expect(await page.evaluate(() => (window as { __inboxTrap?: number }).__inboxTrap)).toBeUndefined();
    await sheet.getByRole('button', { name: 'Orqaga' }).click();

    await sheet.getByRole('tab', { name: 'Yangiliklar (1)' }).click();
    await sheet.getByRole('button', { name: 'Hammasini oʻqilgan deb belgilash' }).click();
    await expect(sheet.getByRole('tab', { name: 'Yangiliklar' })).toHaveText('Yangiliklar');
    await expect(bell).toHaveAccessibleName('Bildirishnomalar: oʻqilmagan: 1');

    // What the hub keeps: the opened one and the news are read there too.
    const kept = (hub.hub as unknown as { state: HubInbox }).state;
    await expect
      .poll(() => [
        kept.inbox.find((n) => n.title === 'Smena jadvali')?.read_at !== null,
        kept.news.every((n) => n.read_by.includes(staff.waiter.id)),
      ])
      .toEqual([true, true]);
    expect(errors).toEqual([]);
  } finally {
    await page.context().close();
  }
});
