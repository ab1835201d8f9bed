// The guest bill goes to paper through the hub: the cashier presses print on
// the bill and reads what became of it. A plain browser cannot write to a
// printer itself, so without the hub it says so, and a sending the hub did
// not get names the stations that know nothing of the order.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { type Page, expect, test } from '@playwright/test';
import { type HubRow, type PrivateHub, admin, linkAndSignIn, startPrivateHub } from './privateHub';

interface VirtualPrinter {
  port: number;
  jobs: unknown[];
  setBehaviour(next: 'accept' | 'refuse'): Promise<void>;
  close(): Promise<void>;
}
interface HubJob {
  id: string;
  kind: string;
  status: string;
  source_ref?: string | null;
}

const VIRTUAL_PRINTER = resolve(import.meta.dirname, '../../tools/virtual-printer/virtual-printer.mjs');

let hub: PrivateHub;
let waiterPin: string;
let printer: VirtualPrinter;

test.beforeAll(async () => {
  const started = await startPrivateHub();
  hub = started.hub;
  waiterPin = started.staff.waiter.pin;
  const kit = (await import(VIRTUAL_PRINTER)) as {
    startVirtualPrinter(o: { outDir: string; name: string }): Promise<VirtualPrinter>;
  };
  printer = await kit.startVirtualPrinter({ outDir: mkdtempSync(join(tmpdir(), 'kavrol-e2e-print-')), name: 'kassa' });
  // Every printer of the restaurant is this one printer.
  const sections = hub.hub.state.sections as unknown as { printers: HubRow[] };
  await admin(
    hub,
    'PUT',
    '/reference/printers',
    sections.printers.map((p) => ({ ...p, address: `127.0.0.1:${printer.port}` })),
  );
});

test.afterAll(async () => {
  await hub?.close();
  await printer?.close();
});

const hubJobs = () => (hub.hub as unknown as { state: { printJobs: HubJob[] } }).state.printJobs;

const table = (page: Page, label: string) =>
  page.locator('button.table', { has: page.locator('.table-label', { hasText: new RegExp(`^${label}$`) }) });
const dish = (page: Page, name: string) => page.getByTestId('dish-grid').getByRole('button', { name, exact: true });

async function openTableWithSalad(page: Page, label: string) {
  await table(page, label).click();
  await page.getByRole('dialog').locator('[data-guests="2"]').click();
  await expect(page.getByTestId('order-screen')).toBeVisible();
  await dish(page, 'Toshkent salati').click();
}

test('the bill prints through the hub; a printer that refuses leaves retry, another printer and skip', async ({
  page,
}) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await openTableWithSalad(page, '7');
  await page.locator('.check-send button.bill').click();
  const sheet = page.getByRole('dialog', { name: 'Hisob' });
  await sheet.getByRole('button', { name: 'Hisobni chop etish' }).click();
  await expect(sheet.getByTestId('receipt-print')).toContainText('Chek chiqdi', { timeout: 15_000 });
  expect(printer.jobs).toHaveLength(1);
  const [printed] = hubJobs();
  expect(printed).toMatchObject({ kind: 'prebill', status: 'done' });
  expect(printed.source_ref).toBeTruthy();

  // The printer is switched off: the job waits at the hub and the cashier decides.
  await printer.setBehaviour('refuse');
  await sheet.getByRole('button', { name: 'Hisobni chop etish' }).click();
  const state = sheet.getByTestId('receipt-print');
  await expect(state).toContainText('Chek chiqmadi. Printer yoniqligi va qogʻozini tekshiring', { timeout: 15_000 });
  await expect(state.getByRole('button', { name: 'Qayta urinish' })).toBeVisible();
  await expect(state.getByRole('button', { name: 'Boshqa printer' })).toBeVisible();
  await state.getByRole('button', { name: 'Oʻtkazib yuborish' }).click();
  await expect(state.getByRole('button', { name: 'Hisobni chop etish' })).toBeVisible();
  // Skipped means cancelled at the hub: it never prints by surprise when the printer is back.
  await expect.poll(() => hubJobs().map((j) => j.status)).toEqual(['done', 'cancelled']);
  await printer.setBehaviour('accept');
});

test('a plain browser without the hub cannot print by itself, and says which stations know nothing', async ({
  page,
}) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 800 });
  await linkAndSignIn(page, hub, waiterPin);
  await openTableWithSalad(page, '8');
  await admin(hub, 'POST', '/fault', { fault: 'offline' });
  try {
    await page.locator('.check-send button.bill').click();
    const sheet = page.getByRole('dialog', { name: 'Hisob' });
    await sheet.getByRole('button', { name: 'Hisobni chop etish' }).click();
    const state = sheet.getByTestId('receipt-print');
    await expect(state).toContainText('Server bilan aloqa yoʻq — chek chop etilmadi', { timeout: 15_000 });
    await expect(state).toContainText('Bu brauzer printerga oʻzi yoza olmaydi — chek faqat server orqali chiqadi');
    await state.getByRole('button', { name: 'Tushunarli' }).click();
    await sheet.getByRole('button', { name: 'Yopish' }).click();

    // Sent while the hub is away: nobody prints the salad, and the waiter is told whom to tell.
    await page.locator('.check-send button.send').click();
    const banner = page.getByTestId('kitchen-not-printed');
    await expect(banner).toContainText('Oshxona cheki chiqmadi', { timeout: 20_000 });
    await expect(banner).toContainText('Bu stansiyalar buyurtmani bilmayapti — borib oʻzingiz ayting: Oshxona');
    await banner.getByRole('button', { name: 'Tushunarli' }).click();
    await expect(banner).toHaveCount(0);
  } finally {
    await admin(hub, 'POST', '/fault', { fault: 'clear' });
  }
});
