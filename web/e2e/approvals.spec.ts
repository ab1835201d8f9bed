import { type Page, expect, test } from '@playwright/test';
import { type PrivateHub, linkAndSignIn, startPrivateHub } from './privateHub';
import { voidSentDish } from './voidSent';
import type { StoredEvent } from './hubOrders';

// A waiter voids a sent dish with the manager's PIN: the terminal asks the hub
// for a token bound to that very line, the hub accepts the void once and
// records the manager. The same void forged without a token, pushed straight
// into the terminal's queue, comes back refused.

interface Grant {
  permission: string;
  authorizedBy: string;
  used: boolean;
}
type HubState = { events: StoredEvent[]; authorizations: Grant[] };

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

const hubState = () => (hub.hub as unknown as { state: HubState }).state;
const tableId = (label: string) => hub.hub.state.sections.tables.find((t) => t.number === label)!.id;

async function enterPin(page: Page, pin: string) {
  for (const d of pin) await page.getByRole('dialog').locator(`.keypad button[data-key="${d}"]`).click();
}

test("a void after sending is accepted once with the manager's token; forged without one it is refused", async ({
  page,
}) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, staff.waiter.pin);

  const { sheet, row } = await voidSentDish(page, '6');
  await enterPin(page, staff.manager.pin);
  await expect(sheet).toHaveCount(0);
  await expect(row).toHaveAttribute('data-status', 'voided');

  const orderId = hubState().events.find(
    (e) => e.type === 'order.created' && (e.payload.table_ids as string[]).includes(tableId('6')),
  )!.aggregate_id;
  const voids = () => hubState().events.filter((e) => e.aggregate_id === orderId && e.type === 'order.line_voided');
  await expect.poll(() => voids().length, { timeout: 20_000 }).toBe(1);
  const [stored] = voids();
  expect(stored.employee_id).toBe(staff.waiter.id);
  expect(stored.payload).toMatchObject({ stage: 'post_send', authorized_by: staff.manager.id });
  expect(stored.payload).not.toHaveProperty('authorization_token');
  expect(hubState().authorizations.filter((g) => g.permission === 'order.void_line_post')).toEqual([
    expect.objectContaining({ authorizedBy: staff.manager.id, used: true }),
  ]);

  // The same void again, as a forger would send it: no token.
  const forged = {
    id: '',
    type: stored.type,
    aggregate_type: stored.aggregate_type,
    aggregate_id: stored.aggregate_id,
    occurred_at: stored.occurred_at,
    payload: { line_id: stored.payload.line_id, stage: 'post_send', reason: stored.payload.reason },
    idempotency_key: '',
    employee_id: staff.waiter.id,
  };
  const answer = page.waitForResponse(
    async (r) =>
      r.url().endsWith('/sync/events') &&
      r.request().method() === 'POST' &&
      (r.request().postData() ?? '').includes(stored.payload.line_id as string) &&
      !(r.request().postData() ?? '').includes('authorization_token'),
    { timeout: 20_000 },
  );
  const forgedId = await page.evaluate((e) => {
    const event = { ...e, id: crypto.randomUUID(), idempotency_key: crypto.randomUUID() };
    (window as unknown as { __kavrolQueue: { push(e: unknown): void } }).__kavrolQueue.push(event);
    return event.id;
  }, forged);
  const body = (await (await answer).json()) as { rejected: { id: string; code: string }[] };
  expect(body.rejected).toEqual([expect.objectContaining({ id: forgedId, code: 'PIN_REQUIRED' })]);
  expect(voids()).toHaveLength(1);
});

test('after guesses from many tablets the approval says only the owner can lift the block', async ({ page }) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  // Someone guesses the manager's PIN from three other tablets in turn.
  for (let tablet = 0; tablet < 3; tablet++) {
    const device = await hub.enroll();
    const session = (await hub.signIn(device, staff.waiter.pin)) as { access_token: string };
    for (let i = 0; i < 5; i++) {
      await fetch(`${hub.url}/api/auth/authorize`, {
        method: 'POST',
        headers: { authorization: `Bearer ${session.access_token}`, 'content-type': 'application/json' },
        body: JSON.stringify({ permission: 'order.void_line_post', pin: '9999', scope: { aggregate_id: 'o1' } }),
      });
    }
  }
  try {
    await linkAndSignIn(page, hub, staff.waiter.pin);
    const { sheet, row } = await voidSentDish(page, '7');
    await enterPin(page, staff.manager.pin);
    await expect(page.getByRole('status').filter({ hasText: 'blokni faqat egasi ochadi' })).toHaveText(
      /Notoʻgʻri urinishlar juda koʻp — blokni faqat egasi ochadi/,
    );
    // The dialog stays, so that the waiter sees nothing happened.
    await expect(sheet).toContainText('PIN notoʻgʻri yoki ruxsat yoʻq');
    await expect(row).toHaveAttribute('data-status', 'sent');
  } finally {
    expect((await hub.admin('POST', '/pin-lock/lift')).status).toBe(200);
  }
});
