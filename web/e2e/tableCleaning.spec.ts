import { type Browser, type BrowserContext, type Page, expect, test } from '@playwright/test';
import { type PrivateHub, admin, linkAndSignIn, startPrivateHub } from './privateHub';

// The hall as the hub keeps it, kept current between pulls. A table the
// guests left needs cleaning. A manager marks it clean on one
// tablet: it shows free there at once, the hub keeps it, and the second
// tablet follows. When somebody marks it dirty again elsewhere, the tablet
// that cleaned it shows that too; and a "cleaned" the hub never heard of is
// taken back with a message, so the hall never lies about a table.

const tile = (page: Page, label: string) =>
  page.locator('.table').filter({ has: page.locator('.table-label', { hasText: new RegExp(`^${label}$`) }) });

let hub: PrivateHub;
let managerPin: string;
let waiterPin: string;

test.beforeAll(async () => {
  const started = await startPrivateHub();
  hub = started.hub;
  managerPin = started.staff.manager.pin;
  waiterPin = started.staff.waiter.pin;
});
test.afterAll(async () => hub?.close());

// Each terminal's own browser profile, closed after its test so that the hub
// can stop (open realtime channels would hold it).
const contexts: BrowserContext[] = [];
test.afterEach(async () => {
  await Promise.all(contexts.splice(0).map((c) => c.close()));
});

async function terminal(browser: Browser, pin: string): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  contexts.push(context);
  const page = await context.newPage();
  await linkAndSignIn(page, hub, pin);
  return page;
}

const tableThree = () => hub.hub.state.sections.tables.find((t) => t.number === '3')!;

async function markDirtyByHand(): Promise<void> {
  const device = await hub.enroll();
  const session = (await hub.signIn(device, managerPin)) as { access_token: string };
  const answer = await fetch(`${hub.url}/api/tables/${tableThree().id}/state`, {
    method: 'PATCH',
    headers: { authorization: `Bearer ${session.access_token}`, 'content-type': 'application/json' },
    body: JSON.stringify({ dirty: true }),
  });
  expect(answer.status, await answer.text()).toBe(200);
}

test('a table cleaned on one tablet is clean on both, and dirty again when marked so', async ({ browser }) => {
  test.setTimeout(120_000);
  await admin(
    hub,
    'PUT',
    '/reference/tables',
    hub.hub.state.sections.tables.map((t) => (t.number === '3' ? { ...t, dirty_since: new Date().toISOString() } : t)),
  );
  const manager = await terminal(browser, managerPin);
  const waiter = await terminal(browser, waiterPin);
  for (const page of [manager, waiter]) await expect(tile(page, '3')).toHaveAttribute('data-state', 'dirty');

  await tile(manager, '3').click();
  await manager.getByRole('button', { name: 'Tozalandi' }).click();
  await expect(tile(manager, '3')).toHaveAttribute('data-state', 'free');
  expect(tableThree().dirty_since ?? null).toBeNull();
  await expect(tile(waiter, '3')).toHaveAttribute('data-state', 'free', { timeout: 10_000 });

  // Marked dirty elsewhere: the hub's word is newer than this tablet's own "cleaned".
  await markDirtyByHand();
  for (const page of [manager, waiter]) {
    await expect(tile(page, '3')).toHaveAttribute('data-state', 'dirty', { timeout: 10_000 });
  }

  // The hub out of reach: the table goes back to dirty, and the tablet says why.
  await manager.context().setOffline(true);
  await tile(manager, '3').click();
  await manager.getByRole('button', { name: 'Tozalandi' }).click();
  await expect(manager.locator('.floor-failure')).toHaveText(
    'Serverga ulanib boʻlmadi — manzil va Wi-Fi ni tekshiring',
  );
  await expect(tile(manager, '3')).toHaveAttribute('data-state', 'dirty');
  expect(tableThree().dirty_since).toEqual(expect.any(String));
  await manager.context().setOffline(false);
});

test('the linked room plan draws the restaurant’s landmarks', async ({ browser }) => {
  const page = await terminal(browser, waiterPin);
  await page.locator('.area-tabs').getByRole('button', { name: 'VIP xonalar' }).click();
  await expect(page.locator('.plan-mark[data-type="bar"]')).toHaveAttribute('title', 'Bar');
  await expect(page.locator('.plan-mark[data-type="stairs"]')).toBeVisible();
});
