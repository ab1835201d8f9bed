import { randomUUID } from 'node:crypto';
import { resolve } from 'node:path';
import { type Page, expect, test } from '@playwright/test';
import { admin, linkAndSignIn, startPrivateHub } from './privateHub';

// The hall of a terminal linked to its own hub-dev: what each table says, an
// order whose amount no check can carry, and areas that change during the day.

// An order of another terminal on a table, with one line.
function order(tableId: string, employeeId: string, qty: number, unitPrice: number) {
  const orderId = randomUUID();
  const at = new Date().toISOString();
  const envelope = (type: string, payload: unknown) => ({
    id: randomUUID(),
    type,
    aggregate_type: 'order',
    aggregate_id: orderId,
    occurred_at: at,
    payload,
    idempotency_key: randomUUID(),
    employee_id: employeeId,
  });
  return [
    envelope('order.created', { check_id: randomUUID(), table_ids: [tableId], guest_count: 2, server_id: employeeId }),
    envelope('order.line_added', {
      line_id: randomUUID(),
      menu_item_id: randomUUID(),
      name: 'Osh',
      qty,
      unit_price: unitPrice,
      tax_rate_bp: 1200,
    }),
  ];
}

const tile = (page: Page, label: string) =>
  page.locator('.table').filter({ has: page.locator('.table-label', { hasText: new RegExp(`^${label}$`) }) });

test('one order no check can carry is marked on its table and the rest of the hall works', async ({ page }) => {
  test.setTimeout(90_000);
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const { hub, staff } = await startPrivateHub();
  try {
    const tables = hub.hub.state.sections.tables;
    const idOf = (label: string) => tables.find((t) => t.number === label)!.id;
    // Table 3 waits for cleaning.
    await admin(
      hub,
      'PUT',
      '/reference/tables',
      tables.map((t) => (t.number === '3' ? { ...t, dirty_since: new Date().toISOString() } : t)),
    );
    await linkAndSignIn(page, hub, staff.manager.pin);
    await expect(tile(page, '3')).toHaveAttribute('data-state', 'dirty');
    await expect(tile(page, '3')).toContainText('Tozalash kerak');

    // Another terminal opens table 2 as usual and table 1 with 1 000 × 10^13 tiyin.
    const other = await hub.enroll();
    const session = await hub.signIn(other, staff.waiter.pin);
    const pushed = await hub.push(other, session, [
      ...order(idOf('2'), staff.waiter.id, 2, 3_500_000),
      ...order(idOf('1'), staff.waiter.id, 1_000, 10_000_000_000_000),
    ]);
    expect(pushed.status, pushed.text).toBe(200);

    await expect(tile(page, '1')).toHaveAttribute('data-damaged', 'true', { timeout: 20_000 });
    await expect(tile(page, '1')).toContainText('Buyurtma shikastlangan');
    await expect(tile(page, '2')).toHaveAttribute('data-state', 'occupied');
    await expect(tile(page, '2')).toContainText('Jasur Toshmatov');
    await expect(tile(page, '2')).toContainText('77\u00a0000\u00a0soʻm');
    await expect(tile(page, '4')).toHaveAttribute('data-state', 'free');
    await page.screenshot({ path: resolve(test.info().outputDir, 'hall.png'), fullPage: true });
    expect(errors).toEqual([]);
  } finally {
    await hub.close();
  }
});

test('an area removed during the day gives way to the first; a chosen area that stays, stays', async ({ page }) => {
  test.setTimeout(90_000);
  const { hub, staff } = await startPrivateHub();
  try {
    await linkAndSignIn(page, hub, staff.manager.pin);
    const tabs = page.locator('.area-tabs button');
    await expect(tabs).toHaveText(['Asosiy zal', 'Ayvon', 'VIP xonalar']);
    await tabs.filter({ hasText: 'VIP xonalar' }).click();
    await expect(tabs.filter({ hasText: 'VIP xonalar' })).toHaveAttribute('aria-pressed', 'true');

    const areas = hub.hub.state.sections.service_areas;
    const terrace = areas.find((a) => (a.name as { uz: string }).uz === 'Ayvon')!;
    // Another area goes: the chosen one stays chosen.
    await admin(
      hub,
      'PUT',
      '/reference/service_areas',
      areas.filter((a) => a !== terrace),
    );
    await expect(tabs).toHaveText(['Asosiy zal', 'VIP xonalar'], { timeout: 20_000 });
    await expect(tabs.filter({ hasText: 'VIP xonalar' })).toHaveAttribute('aria-pressed', 'true');
    // The chosen one goes: the first area is shown, with its tables.
    await admin(
      hub,
      'PUT',
      '/reference/service_areas',
      areas.filter((a) => a !== terrace && (a.name as { uz: string }).uz !== 'VIP xonalar'),
    );
    await expect(tabs).toHaveText(['Asosiy zal'], { timeout: 20_000 });
    await expect(tabs.first()).toHaveAttribute('aria-pressed', 'true');
    await expect(tile(page, '1')).toBeVisible();
  } finally {
    await hub.close();
  }
});
