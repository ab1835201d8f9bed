import { type Page, expect, test } from '@playwright/test';
import { type PrivateHub, admin, linkAndSignIn, startPrivateHub } from './privateHub';
import { voidSentDish } from './voidSent';
import type { StoredEvent } from './hubOrders';

// A waiter voids a sent dish and asks the manager's phone instead of typing
// the manager's PIN: the hub gets a request bound to that very line; approved
// on the phone (the hub's admin endpoint stands in for it), the dialog
// completes by itself and the hub stores the void once, approved by the
// manager. Declined, the dialog stays open and says so. Offline, the phone
// is not offered.

interface FiledRequest {
  id: string;
  status: string;
  permission: string;
  scope: Record<string, unknown>;
}

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

const events = () => (hub.hub as unknown as { state: { events: StoredEvent[] } }).state.events;
const tableId = (label: string) => hub.hub.state.sections.tables.find((t) => t.number === label)!.id;
const orderAt = (label: string) =>
  events().find((e) => e.type === 'order.created' && (e.payload.table_ids as string[]).includes(tableId(label)))
    ?.aggregate_id;
const waitingRequests = async () =>
  ((await hub.admin('GET', '/authorize-requests')).body as { requests: FiledRequest[] }).requests.filter(
    (r) => r.status === 'pending',
  );

async function backToHall(page: Page) {
  await page.locator('.topbar button.back').click();
  await expect(page.locator('.area-tabs')).toBeVisible();
}

test.describe.configure({ mode: 'serial' });

test('approved on the phone: the dialog completes by itself and the hub keeps the void once, by the manager', async ({
  page,
}) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, staff.waiter.pin);
  await expect(page.locator('.topbar .conn')).toHaveAttribute('data-connection', 'online', { timeout: 20_000 });
  const { sheet, row } = await voidSentDish(page, '3');

  await sheet.getByRole('button', { name: 'Telefon orqali soʻrash' }).click();
  await expect(sheet.getByRole('status')).toContainText('Menejer kutilmoqda…');
  await expect.poll(async () => (await waitingRequests()).length, { timeout: 20_000 }).toBe(1);
  const [request] = await waitingRequests();
  const orderId = orderAt('3');
  const added = events().find((e) => e.aggregate_id === orderId && e.type === 'order.line_added')!;
  expect(request.permission).toBe('order.void_line_post');
  expect(request.scope).toEqual({ aggregate_id: orderId, line_id: added.payload.line_id });
  // Nothing is voided while the manager decides.
  await expect(row).toHaveAttribute('data-status', 'sent');

  await admin(hub, 'POST', `/authorize-requests/${request.id}/approve`, { approver_id: staff.manager.id });
  await expect(sheet).toHaveCount(0, { timeout: 20_000 });
  await expect(row).toHaveAttribute('data-status', 'voided');
  const voids = () => events().filter((e) => e.aggregate_id === orderId && e.type === 'order.line_voided');
  await expect.poll(() => voids().length, { timeout: 20_000 }).toBe(1);
  expect(voids()[0].employee_id).toBe(staff.waiter.id);
  expect(voids()[0].payload).toMatchObject({ stage: 'post_send', authorized_by: staff.manager.id });
  expect(voids()[0].payload).not.toHaveProperty('authorization_token');
  await backToHall(page);

  // Declined: the dialog stays open with the manager's reason, and the PIN still works.
  const second = await voidSentDish(page, '4');
  await second.sheet.getByRole('button', { name: 'Telefon orqali soʻrash' }).click();
  await expect.poll(async () => (await waitingRequests()).length, { timeout: 20_000 }).toBe(1);
  const [declined] = await waitingRequests();
  await admin(hub, 'POST', `/authorize-requests/${declined.id}/reject`, {
    approver_id: staff.manager.id,
    reason: 'Oshpaz bilan gaplashing',
  });
  await expect(second.sheet.getByRole('alert')).toHaveText('Menejer rad etdi — Oshpaz bilan gaplashing', {
    timeout: 20_000,
  });
  await expect(second.row).toHaveAttribute('data-status', 'sent');
  for (const d of staff.manager.pin) await second.sheet.locator(`.keypad button[data-key="${d}"]`).click();
  await expect(second.sheet).toHaveCount(0);
  await expect(second.row).toHaveAttribute('data-status', 'voided');
  await backToHall(page);

  // Without the hub the phone is not offered; the PIN pad is.
  await admin(hub, 'POST', '/fault', { fault: 'offline' });
  try {
    await expect(page.locator('.topbar .conn')).toHaveAttribute('data-connection', 'no-hub', { timeout: 20_000 });
    const third = await voidSentDish(page, '5');
    await expect(third.sheet.locator('.keypad')).toBeVisible();
    await expect(third.sheet.getByRole('button', { name: 'Telefon orqali soʻrash' })).toHaveCount(0);
  } finally {
    await admin(hub, 'POST', '/fault', { fault: 'clear' });
  }
});
