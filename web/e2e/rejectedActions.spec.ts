import { type Page, expect, test } from '@playwright/test';
import * as storeKeys from '../src/store/store';
import { type PrivateHub, linkAndSignIn, startPrivateHub } from './privateHub';
import type { StoredEvent } from './hubOrders';

// Events the hub refuses. A void forged without a token comes back
// PIN_REQUIRED and waits for approval again: the manager approves it from the
// banner and the hub takes it once; the token spent, a second void with it is
// refused AUTHZ_USED and waits again. A refusal no approval can cure is shown
// in the rejected list, which survives a reload until someone presses "Got it".

type HubState = { events: StoredEvent[] };

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

const hubEvents = () => (hub.hub as unknown as { state: HubState }).state.events;
const tableId = (label: string) => hub.hub.state.sections.tables.find((t) => t.number === label)!.id;
const dish = (page: Page, name: string) => page.getByTestId('dish-grid').getByRole('button', { name, exact: true });
const rows = (page: Page) => page.getByTestId('check-rows').locator('.check-row');
const waiting = (page: Page) => page.getByTestId('approval-waiting');
const rejectedBanner = (page: Page) => page.getByTestId('rejected-banner');

// Opens the table for two guests, takes the dishes and sends them; answers the order id.
async function sentOrder(page: Page, table: string, dishes: string[]): Promise<string> {
  await page
    .locator('button.table', { has: page.locator('.table-label', { hasText: new RegExp(`^${table}$`) }) })
    .click();
  await page.getByRole('dialog').locator('[data-guests="2"]').click();
  for (const name of dishes) await dish(page, name).click();
  await page.locator('.check-send button.send').click();
  for (const name of dishes) await expect(rows(page).filter({ hasText: name })).toHaveAttribute('data-status', 'sent');
  await expect
    .poll(
      () =>
        hubEvents().some(
          (e) => e.type === 'order.created' && (e.payload.table_ids as string[]).includes(tableId(table)),
        ),
      {
        timeout: 20_000,
      },
    )
    .toBe(true);
  return hubEvents().find(
    (e) => e.type === 'order.created' && (e.payload.table_ids as string[]).includes(tableId(table)),
  )!.aggregate_id;
}

const lineOf = (orderId: string, name: string) =>
  hubEvents().find((e) => e.aggregate_id === orderId && e.type === 'order.line_added' && e.payload.name === name)!
    .payload.line_id as string;

// A void as a forger would send it, pushed straight into the page's queue.
async function forgeVoid(page: Page, orderId: string, lineId: string, token?: string): Promise<string> {
  return page.evaluate(
    ({ orderId, lineId, token, waiter }) => {
      const event = {
        id: crypto.randomUUID(),
        type: 'order.line_voided',
        aggregate_type: 'order',
        aggregate_id: orderId,
        occurred_at: new Date().toISOString(),
        payload: {
          line_id: lineId,
          stage: 'post_send',
          reason: 'reasonQualityIssue',
          ...(token ? { authorization_token: token } : {}),
        },
        idempotency_key: crypto.randomUUID(),
        employee_id: waiter,
      };
      (window as unknown as { __kavrolQueue: { push(e: unknown): void } }).__kavrolQueue.push(event);
      return event.id;
    },
    { orderId, lineId, token, waiter: staff.waiter.id },
  );
}

// The hub's answer to the push that carries the event.
const pushAnswer = (page: Page, eventId: string) =>
  page.waitForResponse(
    (r) =>
      r.url().endsWith('/sync/events') &&
      r.request().method() === 'POST' &&
      (r.request().postData() ?? '').includes(eventId),
    { timeout: 20_000 },
  );

// Rows of the page's store (the store behind the queue the page exposes to a test driver).
function storedMeta(page: Page, keys: readonly string[]): Promise<(string | null)[]> {
  return page.evaluate(async (keys) => {
    type Queue = { store: { getMeta(key: string): Promise<string | null> } };
    const { store } = (window as unknown as { __kavrolQueue: Queue }).__kavrolQueue;
    return Promise.all(keys.map((k) => store.getMeta(k)));
  }, keys);
}

// The page's own log: in a browser its console.
function pageLog(page: Page): string[] {
  const lines: string[] = [];
  page.on('console', (m) => lines.push(m.text()));
  return lines;
}

// A typed PIN must be kept nowhere: not in any row of the store nor in what
// the browser store mirrors into localStorage, not in a queued event, not in a
// log line.
async function expectPinNowhere(page: Page, pin: string, log: readonly string[]) {
  const keys = Object.entries(storeKeys)
    .filter(([name]) => name.startsWith('META_'))
    .map(([, key]) => key as string);
  const meta = await storedMeta(page, keys);
  const { mirrored, queued } = await page.evaluate(async () => {
    type Queue = { store: { queueSize(): Promise<number>; peekQueue(n: number): Promise<unknown[]> } };
    const { store } = (window as unknown as { __kavrolQueue: Queue }).__kavrolQueue;
    const rows = Object.keys(localStorage).map((key) => [key, localStorage.getItem(key) ?? ''] as const);
    return { mirrored: rows, queued: await store.peekQueue(Math.max(1, await store.queueSize())) };
  });
  const rows = [...mirrored, ...keys.map((key, i) => [key, meta[i] ?? ''] as const)];
  expect(rows.length).toBeGreaterThan(0);
  // The PIN as a whole, not as a run of digits inside a number or an id.
  const alone = new RegExp(`(^|[^0-9a-f])${pin}([^0-9a-f]|$)`, 'i');
  expect(rows.filter(([, value]) => alone.test(value)).map(([key]) => key)).toEqual([]);
  expect(queued.filter((event) => alone.test(JSON.stringify(event)))).toEqual([]);
  expect(log.filter((line) => alone.test(line))).toEqual([]);
}

test('a void refused for want of approval is approved again once; its token spent, it waits again', async ({
  page,
}) => {
  test.setTimeout(120_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  const log = pageLog(page);
  await linkAndSignIn(page, hub, staff.waiter.pin);
  const orderId = await sentOrder(page, '6', ['Achchiq-chuchuk', 'Toshkent salati']);
  const salad = lineOf(orderId, 'Achchiq-chuchuk');
  // The voids of the order as hub-dev's admin lists its stored events.
  const voids = async () =>
    ((await hub.admin('GET', '/events')).body as { events: StoredEvent[] }).events.filter(
      (e) => e.aggregate_id === orderId && e.type === 'order.line_voided',
    );

  const forgedId = await forgeVoid(page, orderId, salad);
  const refused = (await (await pushAnswer(page, forgedId)).json()) as { rejected: { id: string; code: string }[] };
  expect(refused.rejected).toEqual([expect.objectContaining({ id: forgedId, code: 'PIN_REQUIRED' })]);

  // Not a rejection to live with: it waits for a manager, named for what it is.
  await expect(waiting(page)).toContainText('Tasdiq kutilmoqda: 1');
  await expect(rejectedBanner(page)).toHaveCount(0);
  await expect(rows(page).filter({ hasText: 'Achchiq-chuchuk' })).toHaveAttribute('data-status', 'sent');

  // Stored as waiting, and out of the stored journal of rejections.
  const [journal, waitingList] = await storedMeta(page, ['rejected', 'approvals_pending']);
  expect(journal).toBeNull();
  expect(JSON.parse(waitingList!)).toEqual([
    expect.objectContaining({ permission: 'order.void_line_post', actorId: staff.waiter.id, tokenIndexes: [0] }),
  ]);

  const sent = pushAnswer(page, forgedId);
  await waiting(page).getByRole('button', { name: 'Tasdiqlash' }).click();
  const prompt = page.getByRole('dialog', { name: '6 · Yuborilgan taomni storno qilish' });
  for (const d of staff.manager.pin) await prompt.locator(`.keypad button[data-key="${d}"]`).click();
  await expect(prompt).toHaveCount(0);
  await expect(waiting(page)).toHaveCount(0);
  await expect(rows(page).filter({ hasText: 'Achchiq-chuchuk' })).toHaveAttribute('data-status', 'voided');

  await expect.poll(async () => (await voids()).length, { timeout: 20_000 }).toBe(1);
  const [accepted] = await voids();
  expect(accepted).toMatchObject({ id: forgedId, employee_id: staff.waiter.id });
  expect(accepted.payload).toMatchObject({ line_id: salad, authorized_by: staff.manager.id });
  expect(accepted.payload).not.toHaveProperty('authorization_token');
  const body = JSON.parse((await sent).request().postData()!) as { events: StoredEvent[] };
  const token = body.events.find((e) => e.id === forgedId)!.payload.authorization_token as string;
  expect(typeof token).toBe('string');

  // The same token on another line: already used; the void waits for approval again.
  const again = await forgeVoid(page, orderId, lineOf(orderId, 'Toshkent salati'), token);
  const used = (await (await pushAnswer(page, again)).json()) as { rejected: { id: string; code: string }[] };
  expect(used.rejected).toEqual([expect.objectContaining({ id: again, code: 'AUTHZ_USED' })]);
  await expect(waiting(page)).toContainText('Tasdiq kutilmoqda: 1');
  await expect(rejectedBanner(page)).toHaveCount(0);
  expect(await voids()).toHaveLength(1);
  await expectPinNowhere(page, staff.manager.pin, log);
});

test('the manager PIN typed into a void dialog is kept nowhere on the page', async ({ page }) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  const log = pageLog(page);
  await linkAndSignIn(page, hub, staff.waiter.pin);
  const orderId = await sentOrder(page, '8', ['Achchiq-chuchuk']);
  const row = rows(page).filter({ hasText: 'Achchiq-chuchuk' });
  await row.getByRole('button', { name: '− Achchiq-chuchuk' }).click();
  const sheet = page.getByRole('dialog', { name: 'Taomni storno qilish' });
  await sheet.getByRole('button', { name: 'Sifat muammosi' }).click();
  for (const d of staff.manager.pin) await sheet.locator(`.keypad button[data-key="${d}"]`).click();
  await expect(sheet).toHaveCount(0);
  await expect(row).toHaveAttribute('data-status', 'voided');
  await expect
    .poll(() => hubEvents().filter((e) => e.aggregate_id === orderId && e.type === 'order.line_voided').length, {
      timeout: 20_000,
    })
    .toBe(1);
  await expectPinNowhere(page, staff.manager.pin, log);
});

test('refusals no approval cures stay in the rejected list across a reload until someone has seen them', async ({
  page,
}) => {
  test.setTimeout(120_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, staff.waiter.pin);
  const orderId = await sentOrder(page, '7', ['Achchiq-chuchuk']);

  // The dish added four times more under the line id it already has.
  const added = hubEvents().find((e) => e.aggregate_id === orderId && e.type === 'order.line_added')!;
  const forgedIds = await page.evaluate((e) => {
    const copies = [1, 2, 3, 4].map(() => ({ ...e, id: crypto.randomUUID(), idempotency_key: crypto.randomUUID() }));
    (window as unknown as { __kavrolQueue: { push(...e: unknown[]): void } }).__kavrolQueue.push(...copies);
    return copies.map((c) => c.id);
  }, added);
  const answer = (await (await pushAnswer(page, forgedIds[0])).json()) as { rejected: { id: string; code: string }[] };
  expect(answer.rejected).toEqual(forgedIds.map((id) => expect.objectContaining({ id, code: 'LINE_EXISTS' })));

  // Three lines and how many more; the whole list on demand.
  const line = 'Stol 7 · Achchiq-chuchuk\u00A0qoʻshilmadi — ';
  const banner = rejectedBanner(page);
  await expect(banner).toContainText('Server 4\u00A0ta amalni rad etdi');
  await expect(banner.getByRole('listitem')).toHaveText([line, line, line].map((l) => new RegExp(`^${l}`)));
  await expect(banner).toContainText('Yana 1\u00A0ta');
  await expect(waiting(page)).toHaveCount(0);

  await page.reload();
  await expect(banner).toContainText('Server 4\u00A0ta amalni rad etdi', { timeout: 20_000 });
  await banner.getByRole('button', { name: 'Hammasini koʻrish' }).click();
  const all = page.getByRole('dialog', { name: 'Server 4\u00A0ta amalni rad etdi' });
  await expect(all.getByRole('listitem')).toHaveCount(4);
  await all.getByRole('button', { name: 'Tushunarli' }).click();
  await expect(banner).toHaveCount(0);

  await page.reload();
  await expect(page.getByRole('button', { name: 'PIN kiritish' })).toBeVisible({ timeout: 20_000 });
  await expect(rejectedBanner(page)).toHaveCount(0);
});
