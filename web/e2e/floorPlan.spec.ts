import { type Page, expect, test } from '@playwright/test';
import { markDirty, seatTables } from './hallScenes';
import { linkAndSignIn, startPrivateHub } from './privateHub';
import { centre, longPress } from './touch';
import { saveScreenshot as shot } from './screenshots';

// The room plan of a linked tablet: the demo hall drawn at its places, the
// switch to the list and back, the turn, the zoom, a long press that opens
// the table's actions and nothing else, moving an order and cleaning a table.
// Pictures of the plan in both themes are saved to look at.

const planTable = (page: Page, label: string) =>
  page.locator('.plan-table').filter({ has: page.locator('.table-label', { hasText: new RegExp(`^${label}$`) }) });

test.use({ viewport: { width: 1280, height: 800 }, hasTouch: true });

test('the room plan: list and back, turns, zoom, and a long press that opens only the actions', async ({ page }) => {
  test.setTimeout(120_000);
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const { hub, staff } = await startPrivateHub();
  try {
    // Another terminal seats table 2 (20 minutes ago) and table 6 (two hours
    // ago, check asked for); table 3 waits for cleaning.
    await markDirty(hub, ['3']);
    await seatTables(hub, staff.waiter, [
      { label: '2', minutesAgo: 20, guests: 3 },
      { label: '6', minutesAgo: 125, guests: 3, price: 12_000_000, checkLocked: true },
    ]);
    await linkAndSignIn(page, hub, staff.manager.pin);

    // A tablet opens on the plan: every table of the main hall at its place.
    const plan = page.getByTestId('plan');
    await expect(plan).toBeVisible();
    await expect(page.locator('.plan-table')).toHaveCount(12);
    await expect(planTable(page, '6')).toHaveAttribute('data-state', 'paying', { timeout: 20_000 });
    await expect(planTable(page, '2')).toHaveAttribute('data-state', 'occupied');
    await expect(planTable(page, '3')).toHaveAttribute('data-state', 'dirty');
    await expect(planTable(page, '2')).toContainText('Jasur Toshmatov');
    await expect(planTable(page, '2')).toContainText('77\u00a0000\u00a0soʻm');
    await expect(planTable(page, '6').locator('.plan-badge')).toHaveText('Chek chiqarildi');
    await expect(planTable(page, '1')).toHaveAccessibleName('Stol 1, Boʻsh, 4\u00a0oʻrin');
    await shot(page, 'tablet-floor-plan-light');

    // The list and back.
    await page.getByRole('button', { name: 'Stollar roʻyxati' }).click();
    await expect(plan).toHaveCount(0);
    await expect(page.getByTestId('tables').locator('.table')).toHaveCount(12);
    await page.getByRole('button', { name: 'Zal xaritasi' }).click();
    await expect(plan).toBeVisible();

    // Two quarter turns make half a turn: table 1 (top left) goes to the
    // bottom right of table 12; two more bring every table back.
    const before = await Promise.all(['1', '12'].map((l) => centre(planTable(page, l))));
    const turn = page.getByRole('button', { name: 'Xaritani burish' });
    await turn.click();
    await expect(plan).toHaveAttribute('data-turn', '90');
    await turn.click();
    await expect(plan).toHaveAttribute('data-turn', '180');
    const half = await Promise.all(['1', '12'].map((l) => centre(planTable(page, l))));
    expect(half[0].x).toBeGreaterThan(half[1].x);
    expect(half[0].y).toBeGreaterThan(half[1].y);
    const areaId = hub.hub.state.sections.service_areas.find((a) => (a.name as { uz: string }).uz === 'Asosiy zal')!.id;
    expect(await page.evaluate((key) => localStorage.getItem(key), `pos.planRotation.${areaId}`)).toBe('180');
    await turn.click();
    await turn.click();
    await expect(plan).toHaveAttribute('data-turn', '0');
    expect(await Promise.all(['1', '12'].map((l) => centre(planTable(page, l))))).toEqual(before);

    // Zoom: the buttons step by 1.25, the keys too, and "Fit the room" comes back.
    const level = page.getByTestId('zoom-level');
    const percent = async () => Number((await level.textContent())!.replace(/\D/g, ''));
    const fitted = await percent();
    await page.getByRole('button', { name: 'Kattalashtirish' }).click();
    await expect.poll(percent).toBe(Math.round(fitted * 1.25));
    await page.locator('.plan-view').press('+');
    await expect.poll(percent).toBe(Math.round(fitted * 1.25 * 1.25));
    await page.locator('.plan-view').press('-');
    await page.getByRole('button', { name: 'Kichraytirish' }).click();
    await expect.poll(percent).toBe(fitted);
    await page.getByRole('button', { name: 'Kattalashtirish' }).click();
    await page.getByRole('button', { name: 'Butun zalni koʻrsatish' }).click();
    await expect.poll(percent).toBe(fitted);

    // A long press on a free table opens its actions, not the table; a tap opens it.
    const sheet = page.getByRole('dialog', { name: 'Stol 4' });
    await longPress(page, planTable(page, '4'), sheet);
    await expect(sheet).toContainText('Boʻsh · 4\u00a0oʻrin');
    await expect(sheet.getByRole('button')).toHaveText(['Ochish', 'Yopish']);
    await expect(page.getByRole('dialog')).toHaveCount(1);
    await shot(page, 'tablet-floor-actions-light');
    await sheet.getByRole('button', { name: 'Yopish' }).click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await planTable(page, '4').click();
    const guests = page.getByRole('dialog', { name: 'Stol 4 · Mehmonlar soni' });
    await expect(guests).toBeVisible();
    await guests.getByRole('button', { name: 'Bekor qilish' }).click();

    // The right mouse button on an occupied table: every action of an order.
    await planTable(page, '2').click({ button: 'right' });
    const occupied = page.getByRole('dialog', { name: 'Stol 2' });
    await expect(occupied.locator('.table-actions-status')).toHaveText('Band · 3\u00a0mehmon');
    await expect(occupied.locator('.table-actions-list button')).toHaveText([
      'Ochish',
      'Stollarni birlashtirish',
      'Boshqa stolga oʻtkazish',
      'Buyurtmalarni birlashtirish',
      'Mehmonlar soni',
    ]);

    // The system back leaves pick mode and stays on the floor.
    await occupied.getByRole('button', { name: 'Boshqa stolga oʻtkazish' }).click();
    const notice = page.getByTestId('pick-notice');
    await expect(notice).toContainText('Qayerga oʻtkazamiz? Boʻsh stolni bosing');
    await page.goBack();
    await expect(notice).toHaveCount(0);
    await expect(planTable(page, '2')).toHaveAttribute('data-state', 'occupied');

    // Moving it: a busy table is refused with its reason, a free one takes the order.
    await planTable(page, '2').click({ button: 'right' });
    await occupied.getByRole('button', { name: 'Boshqa stolga oʻtkazish' }).click();
    await expect(notice).toContainText('Qayerga oʻtkazamiz? Boʻsh stolni bosing');
    await expect(planTable(page, '5')).toHaveAttribute('data-candidate', 'true');
    await expect(planTable(page, '6')).not.toHaveAttribute('data-candidate', 'true');
    await shot(page, 'tablet-floor-pick-light');
    await planTable(page, '6').click();
    await expect(notice).toContainText('6\u00a0stolida boshqa buyurtma bor');
    await planTable(page, '5').click();
    await expect(notice).toHaveCount(0);
    await expect(planTable(page, '5')).toHaveAttribute('data-state', 'occupied');
    await expect(planTable(page, '5')).toContainText('Jasur Toshmatov');
    await expect(planTable(page, '2')).toHaveAttribute('data-state', 'free');
    // The hub keeps the move: the new table joined, then the old one left.
    const idOf = (label: string) => hub.hub.state.sections.tables.find((t) => t.number === label)!.id;
    const stored = () =>
      (hub.hub.state as unknown as { events: { type: string; payload: { table_id?: string } }[] }).events
        .filter((e) => e.type.startsWith('table.'))
        .map((e) => [e.type, e.payload.table_id]);
    await expect.poll(stored, { timeout: 20_000 }).toEqual([
      ['table.joined', idOf('5')],
      ['table.left', idOf('2')],
    ]);

    // A dirty table asks to be cleaned first.
    await planTable(page, '3').click();
    const cleaning = page.getByRole('dialog', { name: 'Stol 3 · Tozalash kerak' });
    await expect(cleaning).toContainText('Stolni tozalash kerak.');
    await cleaning.getByRole('button', { name: 'Tozalandi' }).click();
    await expect(planTable(page, '3')).toHaveAttribute('data-state', 'free');

    // Dark, chosen in "More" as a person would.
    await page.getByRole('button', { name: 'Yana' }).click();
    await page.getByRole('button', { name: 'Qorongʻi' }).click();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
    await page.getByRole('button', { name: 'Yopish' }).click();
    await shot(page, 'tablet-floor-plan-dark');
    expect(errors).toEqual([]);
  } finally {
    await hub.close();
  }
});
