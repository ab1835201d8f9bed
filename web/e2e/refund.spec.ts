import { resolve } from 'node:path';
import { type Page, expect, test } from '@playwright/test';
import * as hubOrders from './hubOrders';
import { type PrivateHub, startPrivateHub } from './privateHub';
import { saveScreenshot } from './screenshots';

// The check history on a cashier's tablet against hub-dev: checks closed at
// the hub, a one-line refund approved by the manager's PIN with the hub's own
// preview figures, the last refund taking the check's remainder, and a
// card-paid check reopened whose warning stays until "Got it".

interface Kit {
  orderWith(
    t: unknown,
    options: { prices?: number[]; tableIds?: string[] },
  ): { orderId: string; checkId: string; lineIds: string[]; events: Event[]; state: () => unknown };
  closingBatch(t: unknown, state: unknown, checkId: string, parts: { tender: string }[]): Event[];
}
interface Event {
  type: string;
  occurred_at: string;
  payload: Record<string, unknown>;
}
interface Amounts {
  refund_grand_total: number;
  [figure: string]: number;
}
interface Session {
  access_token: string;
}
type Device = Awaited<ReturnType<PrivateHub['enroll']>>;

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];
let kit: Kit;
let device: Device;
let waiter: Session;
let cashier: Session;

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
  kit = (await import(resolve(import.meta.dirname, '../../hub-dev/testkit/checks.mjs'))) as Kit;
  device = await hub.enroll();
  waiter = (await hub.signIn(device, staff.waiter.pin)) as Session;
  cashier = (await hub.signIn(device, staff.cashier.pin)) as Session;
});
test.afterAll(async () => hub?.close());

const tableId = (label: string) => hub.hub.state.sections.tables.find((t) => t.number === label)!.id;

// A check on the table with three dishes, closed at the hub by one tender, as
// another terminal would have paid it now.
async function paidCheck(table: string, tender: string) {
  const order = kit.orderWith(hub, { prices: [4_500_000, 3_000_000, 1_200_000], tableIds: [tableId(table)] });
  const batch = kit.closingBatch(hub, order.state(), order.checkId, [{ tender }]);
  const now = Date.now();
  const events = [...order.events, ...batch].map((e, i) => ({ ...e, occurred_at: new Date(now + i).toISOString() }));
  const answer = await hub.push(device, waiter, events);
  expect(answer.status, answer.text).toBe(200);
  expect((answer.body as { rejected: unknown[] }).rejected).toEqual([]);
  const closed = batch.find((e) => e.type === 'check.closed')!;
  return { ...order, grandTotal: (closed.payload.totals as { grand_total: number }).grand_total };
}

async function preview(checkId: string, lineIds: string[]): Promise<Amounts> {
  const res = await fetch(`${hub.url}/checks/${checkId}/refund-preview`, {
    method: 'POST',
    headers: { authorization: `Bearer ${cashier.access_token}`, 'content-type': 'application/json' },
    body: JSON.stringify({ line_ids: lineIds }),
  });
  expect(res.status).toBe(200);
  return ((await res.json()) as { amounts: Amounts }).amounts;
}

const refundsOf = async (checkId: string) =>
  (await hubOrders.storedEvents(hub)).filter((e) => e.type === 'refund.issued' && e.aggregate_id === checkId);

async function openHistory(page: Page) {
  await page.getByRole('button', { name: 'Yana' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Cheklar tarixi' }).click();
  return page.getByTestId('check-history');
}

async function openCheck(page: Page, table: string) {
  const history = await openHistory(page);
  await history.getByRole('searchbox').fill(table);
  const card = history.getByTestId('history-card').filter({ hasText: `Stol ${table}` });
  await expect(card).toBeVisible();
  await saveScreenshot(page, 'check-history');
  await card.getByRole('button', { name: 'Batafsil' }).click();
  return page.getByRole('dialog');
}

const typePin = async (page: Page, pin: string) => {
  for (const d of pin) await page.getByRole('dialog').locator(`.keypad button[data-key="${d}"]`).click();
};

// Ticks the lines by their place in the check, then the reason, "Continue" and the manager's PIN.
async function refund(page: Page, table: string, places: number[]) {
  const dialog = await openCheck(page, table);
  await dialog.getByRole('button', { name: 'Chekni qaytarish' }).click();
  for (const i of places) await dialog.locator('.refund-line input').nth(i).check();
  await dialog.getByLabel('Sababni tanlang').selectOption('reasonQualityIssue');
  await expect(dialog.getByTestId('refund-to')).toBeVisible();
  await saveScreenshot(page, `refund-dialog-${places.length}`);
  await dialog.getByRole('button', { name: 'Davom etish' }).click();
  await expect(dialog).toContainText('Qaytarishni menejer PIN kodi bilan tasdiqlang');
  await saveScreenshot(page, `refund-pin-${places.length}`);
  await typePin(page, staff.manager.pin);
  await expect(dialog.getByTestId('refund-result')).toContainText('Qaytarish yuborildi', { timeout: 20_000 });
  await saveScreenshot(page, `refund-sent-${places.length}`);
  await dialog.getByRole('button', { name: 'Yopish' }).click();
}

test('a cashier’s one-line refund equals the hub’s preview; the last refund takes the remainder', async ({
  browser,
}) => {
  test.setTimeout(120_000);
  const check = await paidCheck('3', 'cash');
  const expected = await preview(check.checkId, [check.lineIds[0]]);
  const { page, errors } = await hubOrders.tablet(browser, hub, staff.cashier.pin);
  try {
    await refund(page, '3', [0]);
    const [first] = await refundsOf(check.checkId);
    expect(first.payload.amounts).toEqual(expected);
    expect(first.payload.line_ids).toEqual([check.lineIds[0]]);
    expect(first.employee_id).toBe(staff.cashier.id);

    // The card shows the check partly refunded; the rest goes as the last refund.
    await page.getByRole('button', { name: 'Orqaga' }).click();
    await refund(page, '3', [0, 1]);
    const second = (await refundsOf(check.checkId)).find((e) => e.id !== first.id)!;
    expect((second.payload.amounts as Amounts).refund_grand_total).toBe(check.grandTotal - expected.refund_grand_total);
    expect(errors).toEqual([]);
  } finally {
    await page.context().close();
  }
});

test('a reopened card-paid check opens on the order screen and keeps its warning until “Got it”', async ({
  browser,
}) => {
  test.setTimeout(120_000);
  const check = await paidCheck('4', 'card');
  const { page, errors } = await hubOrders.tablet(browser, hub, staff.cashier.pin);
  try {
    const dialog = await openCheck(page, '4');
    await dialog.getByRole('button', { name: 'Qayta ochish' }).click();
    await expect(dialog.locator('.keypad button').first()).toBeDisabled();
    await dialog.getByRole('radio', { name: 'Toʻlov turi notoʻgʻri tanlangan' }).click();
    await saveScreenshot(page, 'reopen-dialog');
    await typePin(page, staff.manager.pin);
    const banner = page.getByTestId('reopened-check');
    await expect(banner).toContainText('Karta', { timeout: 20_000 });
    await expect(page.getByTestId('dish-grid')).toBeVisible();
    await saveScreenshot(page, 'reopened-check');
    expect((await hubOrders.storedEvents(hub)).filter((e) => e.type === 'check.reopened')).toHaveLength(1);

    // Leaving the order keeps the card warning; "Got it" ends it.
    await page.getByRole('button', { name: 'Orqaga' }).click();
    await expect(page.locator('.area-tabs')).toBeVisible();
    await expect(banner).toBeVisible();
    await banner.getByRole('button', { name: 'Tushunarli' }).click();
    await expect(banner).toHaveCount(0);
    expect(check.orderId).toEqual(expect.any(String));
    expect(errors).toEqual([]);
  } finally {
    await page.context().close();
  }
});
