import { type Page, expect, test } from '@playwright/test';
import { type PrivateHub, linkAndSignIn, startPrivateHub } from './privateHub';
import { saveScreenshot } from './screenshots';
import type { StoredEvent } from './hubOrders';

// A waiter adds a second waiter to the table's order with that waiter's own
// PIN (another waiter's PIN does not do it), then splits the servers' part
// 70/30 by hand with a reason; a waiter changes shares only with the
// manager's PIN. The hub stores each of the two events once, the split with
// the manager as approver.

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

const hubEvents = () => (hub.hub as unknown as { state: { events: StoredEvent[] } }).state.events;
const tableId = (label: string) => hub.hub.state.sections.tables.find((t) => t.number === label)!.id;

async function enterPin(page: Page, pin: string) {
  for (const d of pin) await page.getByRole('dialog').locator(`.keypad button[data-key="${d}"]`).click();
}

async function moreEntry(page: Page, name: string) {
  await page.getByRole('button', { name: 'Boshqa amallar' }).click();
  await page.getByRole('dialog', { name: 'Boshqa amallar' }).getByRole('button', { name }).click();
}

test('a second server joins with their own PIN and the shares go 70/30 with a reason', async ({ page }) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, staff.waiter.pin);

  await page.locator('button.table', { has: page.locator('.table-label', { hasText: /^7$/ }) }).click();
  await page.getByRole('dialog').locator('[data-guests="2"]').click();
  await page.getByTestId('dish-grid').getByRole('button', { name: 'Achchiq-chuchuk', exact: true }).click();
  await expect(page.getByTestId('server-chips')).toHaveText('Jasur Toshmatov');

  // Servers: the opener is marked; Bekzod is offered and needs his PIN or a manager's.
  await moreEntry(page, 'Ofitsiant qoʻshish');
  const servers = page.getByRole('dialog', { name: 'Ofitsiantlar' });
  await expect(servers.getByTestId('order-servers').locator('li')).toHaveText(['Jasur Toshmatovochgan']);
  await expect(servers).toContainText('Ofitsiantlar buyurtmaning 7%\u00A0qismini boʻlishadi');
  await servers.getByRole('button', { name: 'Bekzod Aliyev' }).click();
  await expect(servers.getByRole('heading', { name: 'PIN: Bekzod Aliyev\u00A0yoki menejer' })).toBeVisible();
  await enterPin(page, staff.waiter.pin);
  await expect(servers.locator('.pin-error')).toHaveText('PIN notoʻgʻri yoki ruxsat yoʻq');
  await enterPin(page, staff.secondWaiter.pin);
  await expect(servers.getByTestId('order-servers').locator('li')).toHaveText([
    'Jasur Toshmatovochgan',
    'Bekzod Aliyev',
  ]);
  await expect(servers).toContainText('Qoʻshish uchun boshqa ofitsiant yoʻq');
  await saveScreenshot(page, 'order-servers-tablet-light');
  await servers.getByRole('button', { name: 'Yopish' }).click();
  await expect(page.getByTestId('server-chips').locator('li')).toHaveText(['Jasur Toshmatov', 'Bekzod Aliyev']);

  // Shares by hand: typing one percent fills the other; the manager approves.
  await moreEntry(page, 'Ofitsiantlar ulushi');
  const shares = page.getByRole('dialog', { name: 'Ofitsiantlar ulushi' });
  await shares.getByRole('tab', { name: 'Qoʻlda' }).click();
  await expect(shares.getByRole('textbox', { name: 'Bekzod Aliyev' })).toHaveValue('50');
  await shares.getByRole('textbox', { name: 'Jasur Toshmatov' }).fill('70');
  await expect(shares.getByRole('textbox', { name: 'Bekzod Aliyev' })).toHaveValue('30');
  await shares.getByRole('button', { name: 'Koʻproq ishlagan' }).click();
  await shares.getByRole('textbox', { name: 'Izoh' }).fill('kechki zal');
  await saveScreenshot(page, 'order-shares-tablet-light');
  await expect(shares.getByTestId('approval-summary')).toHaveText(
    /^Stol 7 · Ulushlarni oʻzgartirish · Jasur Toshmatov 70%, Bekzod Aliyev 30%$/,
  );
  await enterPin(page, staff.manager.pin);
  await expect(shares).toHaveCount(0);

  const orderId = () =>
    hubEvents().find((e) => e.type === 'order.created' && (e.payload.table_ids as string[]).includes(tableId('7')))
      ?.aggregate_id;
  const ofType = (type: string) => hubEvents().filter((e) => e.aggregate_id === orderId() && e.type === type);
  await expect.poll(() => ofType('order.server_shares_set').length, { timeout: 20_000 }).toBe(1);
  expect(ofType('order.server_added').map((e) => [e.employee_id, e.payload])).toEqual([
    [staff.waiter.id, { employee_id: staff.secondWaiter.id, role: 'server' }],
  ]);
  const [split] = ofType('order.server_shares_set');
  expect(split.employee_id).toBe(staff.waiter.id);
  expect(split.payload).toEqual({
    shares: [
      { employee_id: staff.waiter.id, share_bp: 7000 },
      { employee_id: staff.secondWaiter.id, share_bp: 3000 },
    ],
    reason: 'Koʻproq ishlagan: kechki zal',
    authorized_by: staff.manager.id,
  });

  // The split in force shows when the shares open again.
  await moreEntry(page, 'Ofitsiantlar ulushi');
  await expect(shares.getByRole('textbox', { name: 'Jasur Toshmatov' })).toHaveValue('70');
  await expect(shares.getByRole('textbox', { name: 'Bekzod Aliyev' })).toHaveValue('30');
});
