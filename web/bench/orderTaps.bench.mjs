// Tap to painted frame on the order screen in Debian's Chromium, on a busy
// evening (1,000 dishes, 60 open orders): a waiter signed in on a terminal
// linked to the benchmark's hub taps dishes on the order of table 1, each tap
// one new line on the check.
//   node web/bench/orderTaps.bench.mjs      (needs the built page)
import { chromium } from '@playwright/test';
import { DISH_CARDS, startBusyHub, TABLE_LABEL, WAITER_PIN } from './busyHub.mjs';
import { DISH_TAP_GOAL, measureTaps, summary } from './tapToFrame.mjs';

const ROUNDS = 60;

const hub = await startBusyHub();
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(`${hub.url}/?server=/api`);
  await page.getByTestId('connection-code').fill(await hub.code());
  await page.getByRole('button', { name: 'Ulash' }).click();
  await page.getByRole('button', { name: 'PIN kiritish' }).click({ timeout: 60_000 });
  for (const d of WAITER_PIN) await page.locator(`.keypad button[data-key="${d}"]`).click();
  const label = page.locator('.table-label', { hasText: new RegExp(`^${TABLE_LABEL}$`) });
  await page.locator('button.table', { has: label }).click();
  await page.getByTestId('order-screen').waitFor();
  // Each tap adds one portion to its card's count: the figures are of taps that did their work.
  const counts = () =>
    Promise.all(
      DISH_CARDS.map((d) =>
        page.locator(d).evaluate((card) => Number(card.querySelector('.dish-count')?.textContent ?? 0)),
      ),
    );
  const before = await counts();
  const samples = await measureTaps(page, DISH_CARDS, ROUNDS);
  const after = await counts();
  if (after.some((n, i) => n !== before[i] + ROUNDS))
    throw new Error(`taps lost: ${before} -> ${after} after ${ROUNDS} rounds`);
  console.log(
    `tap to frame, dish to new line (1,000 dishes, 60 open orders), Chromium: ${summary(samples, DISH_TAP_GOAL)}`,
  );
} finally {
  await browser.close();
  await hub.close();
}
