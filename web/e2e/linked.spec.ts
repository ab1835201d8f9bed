import { type APIRequestContext, type Page, expect, test } from '@playwright/test';
import { ADMIN_TOKEN } from '../playwright.config';

// A terminal linked to hub-dev in a phone's browser ("/api" as the hub):
// link by code, snapshot, PIN sign-in, an order event pushed and pulled back,
// and a second terminal seeing it.

const ADMIN = { 'x-admin-token': ADMIN_TOKEN };
const MANAGER = '0193b7a2-0000-7000-8000-000000000001';
const WAITER = '0193b7a2-0000-7000-8000-000000000002';
const TABLE_1 = '497122ce-eeb3-5bda-bbf2-b8e71a47c7a0';
const TABLE_2 = 'c8e942fb-cd21-512d-9aef-44c66f74b555';

async function connectionCode(request: APIRequestContext): Promise<string> {
  const answer = await request.post('/__admin/enrollment-codes', { headers: ADMIN, data: {} });
  expect(answer.ok()).toBe(true);
  return ((await answer.json()) as { code: string }).code;
}

// How many events of the order the hub has stored.
async function storedEvents(request: APIRequestContext, orderId: string): Promise<number> {
  const stored = (await (await request.get('/__admin/events', { headers: ADMIN })).json()) as {
    events?: { aggregate_id: string }[];
  };
  return (stored.events ?? []).filter((e) => e.aggregate_id === orderId).length;
}

async function wake(page: Page, timeout?: number) {
  await page.getByRole('button', { name: 'PIN kiritish' }).click({ timeout });
  await expect(page.getByRole('heading', { name: 'PIN kodingizni kiriting' })).toBeVisible();
}

async function linkAndSignIn(page: Page, request: APIRequestContext, pin: string, name: string) {
  await page.goto('/?server=/api');
  await expect(page.getByTestId('server-address')).toHaveValue('/api');
  await page.getByTestId('connection-code').fill(await connectionCode(request));
  await page.getByRole('button', { name: 'Ulash' }).click();
  // A linked terminal has an idle lock: its sign-in screen waits until tapped.
  await wake(page, 20_000);
  for (const d of pin) await page.locator(`.keypad button[data-key="${d}"]`).click();
  await expect(page.getByText(name)).toBeVisible({ timeout: 10_000 });
}

const tableOne = (page: Page) =>
  page.locator('.table').filter({ has: page.locator('.table-label', { hasText: /^1$/ }) });

test('link by code, sign in, push an order and see it on a second terminal', async ({ page, browser, request }) => {
  test.setTimeout(90_000);
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await linkAndSignIn(page, request, '1111', 'Dilnoza Karimova');
  await expect(page.locator('.area-tabs button')).toHaveText(['Asosiy zal', 'Ayvon', 'VIP xonalar']);
  await expect(tableOne(page)).toHaveAttribute('data-state', 'free');

  // A tap's event goes through the page's own queue.
  const orderId = await page.evaluate(
    ({ employee, table }) => {
      const id = crypto.randomUUID();
      const orderId = crypto.randomUUID();
      (window as unknown as { __kavrolQueue: { push(e: unknown): void } }).__kavrolQueue.push({
        id,
        type: 'order.created',
        aggregate_type: 'order',
        aggregate_id: orderId,
        occurred_at: new Date().toISOString(),
        payload: { check_id: crypto.randomUUID(), guest_count: 2, server_id: employee, table_ids: [table] },
        idempotency_key: id,
        employee_id: employee,
      });
      return orderId;
    },
    { employee: MANAGER, table: TABLE_1 },
  );
  // Pushed and stored once by the hub.
  await expect.poll(() => storedEvents(request, orderId), { timeout: 20_000 }).toBe(1);
  // A reload starts from the hub's snapshot: the order is there.
  await page.reload();
  await wake(page, 20_000);
  for (const d of '1111') await page.locator(`.keypad button[data-key="${d}"]`).click();
  await expect(tableOne(page)).toHaveAttribute('data-state', 'occupied', { timeout: 20_000 });

  // A second terminal links, loads the hall with the open order, and signs in.
  const second = await (await browser.newContext()).newPage();
  await linkAndSignIn(second, request, '2222', 'Jasur Toshmatov');
  await expect(tableOne(second)).toHaveAttribute('data-state', 'occupied', { timeout: 20_000 });

  // An order opened on the first terminal reaches the second through the hub.
  const tableTwo = (p: Page) => p.locator('.table').filter({ has: p.locator('.table-label', { hasText: /^2$/ }) });
  await expect(tableTwo(second)).toHaveAttribute('data-state', 'free');
  await page.evaluate(
    ({ employee, table }) => {
      const id = crypto.randomUUID();
      (window as unknown as { __kavrolQueue: { push(e: unknown): void } }).__kavrolQueue.push({
        id,
        type: 'order.created',
        aggregate_type: 'order',
        aggregate_id: crypto.randomUUID(),
        occurred_at: new Date().toISOString(),
        payload: { check_id: crypto.randomUUID(), guest_count: 3, server_id: employee, table_ids: [table] },
        idempotency_key: id,
        employee_id: employee,
      });
    },
    { employee: MANAGER, table: TABLE_2 },
  );
  await expect(tableTwo(second)).toHaveAttribute('data-state', 'occupied', { timeout: 20_000 });
  expect(errors).toEqual([]);
});

test("the hub's plug pulled: the mark says this tablet only, taps are kept and sent once when it is back", async ({
  page,
  request,
}) => {
  test.setTimeout(90_000);
  await linkAndSignIn(page, request, '2222', 'Jasur Toshmatov');
  await expect(page.locator('.topbar .conn')).toHaveAttribute('data-connection', 'online', { timeout: 20_000 });
  await request.post('/__admin/fault', { headers: ADMIN, data: { fault: 'offline' } });
  try {
    await expect(page.locator('.topbar .conn')).toHaveAttribute('data-connection', 'no-hub', { timeout: 10_000 });
    await expect(page.locator('.topbar .conn-text')).toHaveText('Faqat shu planshet');
    await expect(page.locator('.topbar .conn .conn-ring')).toHaveCount(1);
    // The strip informs by its title, with the details on demand.
    const strip = page.getByTestId('connection-strip');
    await expect(strip).toContainText('Hub bilan aloqa yoʻq — faqat shu planshet');
    await expect(strip.locator('p').first()).toBeHidden();
    await strip.getByText('Batafsil').click();
    await expect(strip.locator('p')).toHaveCount(2);
    await expect(strip.locator('p').first()).toBeVisible();
    const orderId = await page.evaluate((employee) => {
      const id = crypto.randomUUID();
      const orderId = crypto.randomUUID();
      (window as unknown as { __kavrolQueue: { push(e: unknown): void } }).__kavrolQueue.push({
        id,
        type: 'order.created',
        aggregate_type: 'order',
        aggregate_id: orderId,
        occurred_at: new Date().toISOString(),
        payload: {
          check_id: crypto.randomUUID(),
          guest_count: 1,
          server_id: employee,
          table_ids: ['9031be6f-127b-5263-9f2e-b7c47aecf342'],
        },
        idempotency_key: id,
        employee_id: employee,
      });
      return orderId;
    }, WAITER);
    await page.waitForTimeout(4_000); // more than one link cycle while the hub is away
    await request.post('/__admin/fault', { headers: ADMIN, data: { fault: 'clear' } });
    await expect(page.locator('.topbar .conn')).toHaveAttribute('data-connection', 'online', { timeout: 20_000 });
    await expect.poll(() => storedEvents(request, orderId), { timeout: 20_000 }).toBe(1);
  } finally {
    await request.post('/__admin/fault', { headers: ADMIN, data: { fault: 'clear' } });
  }
});

test('a phone opening the page from the hub without a link gets the link screen', async ({ page }) => {
  await page.goto('/?server=/api');
  await expect(page.getByRole('button', { name: 'Ulash' })).toBeVisible();
  await expect(page.getByTestId('server-address')).toHaveValue('/api');
  // Not an iPhone or iPad: no guide to the home screen.
  await expect(page.getByTestId('install-guide')).toHaveCount(0);
});

test('an iPhone browser that has not added the app is first shown how to add it to the home screen', async ({
  browser,
}) => {
  const iphone = await browser.newContext({
    userAgent:
      'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1',
    viewport: { width: 390, height: 844 },
  });
  const page = await iphone.newPage();
  await page.goto('/?server=/api');
  const guide = page.getByTestId('install-guide');
  await expect(guide.getByRole('heading', { name: 'Avval ilovani telefoningizga qoʻshing' })).toBeVisible();
  await expect(guide.locator('li')).toHaveCount(4);
  await iphone.close();
});
