import { expect, test } from '@playwright/test';
import * as hubOrders from './hubOrders';
import { type PrivateHub, admin, startPrivateHub } from './privateHub';
import { saveScreenshot } from './screenshots';

// Clocking in and out from the terminal. A waiter clocks in; with the hub's
// plug pulled the waiter clocks out: the screen shows it at once with the
// queued note, and once the hub is back the punch reaches it carrying the
// time it was pressed at.

interface HubPunches {
  punches: { record: { employee_id: string; clock_in_at: string; clock_out_at: string | null } }[];
}

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

test('a clock-out made offline reaches the hub later with its own time', async ({ browser }) => {
  test.setTimeout(90_000);
  const { page, errors } = await hubOrders.tablet(browser, hub, staff.waiter.pin);
  const records = () =>
    (hub.hub as unknown as { state: HubPunches }).state.punches
      .map((p) => p.record)
      .filter((r) => r.employee_id === staff.waiter.id);
  try {
    await page.getByRole('button', { name: 'Yana' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Davomat' }).click();
    const screen = page.getByTestId('clock-screen');
    await expect(screen.getByTestId('clock-state')).toHaveText('Kelgani belgilanmagan');
    await screen.getByRole('button', { name: 'Kelishni belgilash' }).click();
    await expect(screen.getByTestId('clock-state')).toHaveText('Ishda');
    await expect(screen).toContainText('Kelgan vaqti');
    expect(records()).toHaveLength(1);

    await admin(hub, 'POST', '/fault', { fault: 'offline' });
    await expect(page.locator('.topbar .conn')).toHaveAttribute('data-connection', 'no-hub', { timeout: 10_000 });
    const pressed = Date.now();
    await screen.getByRole('button', { name: 'Ketishni belgilash' }).click();
    await expect(screen.getByTestId('clock-state')).toHaveText('Kelgani belgilanmagan');
    await expect(screen.getByTestId('punch-queued')).toBeVisible();
    await saveScreenshot(page, 'attendance-queued');

    await admin(hub, 'POST', '/fault', { fault: 'clear' });
    await expect.poll(() => records()[0]?.clock_out_at ?? null, { timeout: 20_000 }).not.toBeNull();
    const out = Date.parse(records()[0].clock_out_at!);
    expect(Math.abs(out - pressed)).toBeLessThan(5_000);
    // Back on the screen, nothing waits any more.
    await page.getByRole('button', { name: 'Orqaga' }).click();
    await page.getByRole('button', { name: 'Yana' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Davomat' }).click();
    await expect(screen.getByTestId('punch-queued')).toHaveCount(0);
    await expect(screen.getByTestId('clock-state')).toHaveText('Kelgani belgilanmagan');
    expect(errors).toEqual([]);
  } finally {
    await admin(hub, 'POST', '/fault', { fault: 'clear' });
    await page.context().close();
  }
});
