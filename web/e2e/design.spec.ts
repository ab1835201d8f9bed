import { type Locator, type Page, expect, test } from '@playwright/test';
import { markDirty, seatTables } from './hallScenes';
import { saveScreenshot } from './screenshots';
import { type PrivateHub, admin, linkAndSignIn, startPrivateHub } from './privateHub';

// The look on the two screens the terminal lives on, in both themes: the link,
// sign-in and hall screens are saved as pictures to look at, and what a hand
// needs is measured — nothing scrolls sideways, every tap target is big enough.

// The smallest tap target, in screen pixels at the default screen scale.
const TOUCH_MIN = 44;

// Another terminal seats two tables (one already asked for its check), and a
// third table waits for cleaning: the hall shows every everyday state.
async function busyHall(hub: PrivateHub, waiter: { id: string; pin: string }) {
  await markDirty(hub, ['3']);
  await seatTables(hub, waiter, [
    { label: '1', minutesAgo: 25 },
    { label: '2', minutesAgo: 70, guests: 4, qty: 3, price: 4_200_000, checkLocked: true },
  ]);
}

async function noSidewaysScroll(page: Page) {
  const widths = await page.evaluate(() => ({
    scroll: document.documentElement.scrollWidth,
    view: document.documentElement.clientWidth,
  }));
  expect(widths.scroll, 'the page scrolls sideways').toBeLessThanOrEqual(widths.view);
}

// Laid-out height of every match, in screen pixels (the screen scale included).
async function heights(targets: Locator): Promise<number[]> {
  return targets.evaluateAll((els) => els.map((el) => el.getBoundingClientRect().height));
}

async function tallEnough(targets: Locator, what: string) {
  const hs = await heights(targets);
  expect(hs.length, `no ${what}`).toBeGreaterThan(0);
  for (const h of hs) expect(h, what).toBeGreaterThanOrEqual(TOUCH_MIN);
}

const FORMS = [
  { form: 'tablet', viewport: { width: 1280, height: 800 }, mobile: false },
  { form: 'phone', viewport: { width: 390, height: 844 }, mobile: true },
] as const;
const PHONE_AGENT =
  'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Mobile Safari/537.36';

for (const { form, viewport, mobile } of FORMS) {
  test.describe(`${form} ${viewport.width}×${viewport.height}`, () => {
    test.use({ viewport, isMobile: mobile, hasTouch: mobile, ...(mobile ? { userAgent: PHONE_AGENT } : {}) });

    test('link, sign-in and hall in light and dark: big enough to tap, nothing sideways', async ({ page }) => {
      test.setTimeout(120_000);
      const errors: string[] = [];
      page.on('pageerror', (e) => errors.push(String(e)));
      const { hub, staff } = await startPrivateHub();
      try {
        await busyHall(hub, staff.waiter);
        await page.goto(`${hub.url}/?server=/api`);
        await expect(page.getByTestId('connection-code')).toBeVisible();
        await noSidewaysScroll(page);
        await tallEnough(page.locator('.link-form input, .link-form button'), 'link-screen control');
        await saveScreenshot(page, `${form}-link-light`);

        await linkAndSignIn(page, hub, staff.manager.pin);
        await expect(page.locator('.table[data-state="paying"]')).toHaveCount(1, { timeout: 20_000 });
        await expect(page.locator('.table[data-state="occupied"]')).toHaveCount(1);
        await expect(page.locator('.table[data-state="dirty"]')).toHaveCount(1);
        // The phone's hall is a list: one table a row, as wide as the screen allows.
        if (form === 'phone') {
          const widths = await page
            .locator('.table')
            .evaluateAll((els) => els.map((el) => el.getBoundingClientRect().width));
          for (const w of widths) expect(w).toBeGreaterThan(viewport.width * 0.85);
        }
        await noSidewaysScroll(page);
        await tallEnough(page.locator('.topbar button'), 'top-bar button');
        await tallEnough(page.locator('.table'), 'table tile');
        await saveScreenshot(page, `${form}-hall-light`);

        // Locked again: the waiting screen, then the PIN screen.
        await lock(page, form);
        await expect(page.getByTestId('signin-waiting')).toBeVisible();
        await noSidewaysScroll(page);
        await saveScreenshot(page, `${form}-waiting-light`);
        await page.getByRole('button', { name: 'PIN kiritish' }).click();
        await expect(page.getByRole('heading', { name: 'PIN kodingizni kiriting' })).toBeVisible();
        await noSidewaysScroll(page);
        await tallEnough(page.locator('.keypad button'), 'keypad key');
        await saveScreenshot(page, `${form}-pin-light`);
        for (const d of staff.manager.pin) await page.locator(`.keypad button[data-key="${d}"]`).click();

        // Dark, chosen in "More" as a person would.
        await page.getByRole('button', { name: 'Yana' }).click();
        await page.getByRole('button', { name: 'Qorongʻi' }).click();
        await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
        await noSidewaysScroll(page);
        await tallEnough(page.locator('.dialog button'), 'dialog button');
        await saveScreenshot(page, `${form}-more-dark`);
        await page.getByRole('button', { name: 'Yopish' }).click();
        await saveScreenshot(page, `${form}-hall-dark`);

        await lock(page, form);
        await saveScreenshot(page, `${form}-waiting-dark`);
        await page.getByRole('button', { name: 'PIN kiritish' }).click();
        await expect(page.getByRole('heading', { name: 'PIN kodingizni kiriting' })).toBeVisible();
        await saveScreenshot(page, `${form}-pin-dark`);

        // The fonts are the page's own, for Uzbek Latin and Cyrillic alike.
        const fonts = await page.evaluate(() =>
          ['Inter Variable', 'Inter Tight Variable'].flatMap((family) =>
            ['oʻgʻ', 'Привет', 'ўқғҳ'].map((s) => document.fonts.check(`17px "${family}"`, s)),
          ),
        );
        expect(fonts).toEqual([true, true, true, true, true, true]);
        expect(errors).toEqual([]);
      } finally {
        await hub.close();
      }
    });

    test('the hub unreachable: the mark and the strip say so, and still nothing scrolls sideways', async ({ page }) => {
      test.setTimeout(90_000);
      const { hub, staff } = await startPrivateHub();
      try {
        await linkAndSignIn(page, hub, staff.manager.pin);
        await expect(page.locator('.topbar .conn')).toHaveAttribute('data-connection', 'online', { timeout: 20_000 });
        await admin(hub, 'POST', '/fault', { fault: 'offline' });
        await expect(page.locator('.topbar .conn')).toHaveAttribute('data-connection', 'no-hub', { timeout: 20_000 });
        await page.getByTestId('connection-strip').getByText('Batafsil').click();
        await noSidewaysScroll(page);
        await tallEnough(page.locator('.topbar button'), 'top-bar button');
        await saveScreenshot(page, `${form}-hall-no-hub-light`);
        // Locked, the sign-in screen shows the mark on the brand panel.
        await lock(page, form);
        await expect(page.getByTestId('signin-waiting').locator('.conn')).toHaveText('Faqat shu planshet');
        await saveScreenshot(page, `${form}-waiting-no-hub-light`);
      } finally {
        await hub.close();
      }
    });
  });
}

// A tablet locks from the top bar; a phone from the last entry of "More".
async function lock(page: Page, form: 'tablet' | 'phone') {
  if (form === 'phone') await page.getByRole('button', { name: 'Yana' }).click();
  await page.getByRole('button', { name: 'Qulflash' }).click();
}

test('the font parts of the three languages come with the page and stay for offline use', async ({ page, context }) => {
  await page.goto('/');
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
  await page.reload(); // now the service worker answers, and keeps what the page fetches
  await expect(page.getByRole('button', { name: 'PIN kiritish' })).toBeVisible();
  const parts = ['inter', 'inter-tight'].flatMap((font) =>
    ['latin', 'latin-ext', 'cyrillic', 'cyrillic-ext'].map((part) => `${font}-${part}`),
  );
  const kept = async () => {
    const cache = await page.evaluate(async () =>
      (await (await caches.open('kavrol-pos-static-v1')).keys()).map((r) => r.url),
    );
    return parts.filter((p) => cache.some((u) => new RegExp(`/${p}-wght-normal-[\\w-]+\\.woff2$`).test(u)));
  };
  await expect.poll(kept).toEqual(parts);

  // Offline, Russian text still draws in the page's own font.
  await context.setOffline(true);
  await page.reload();
  await expect(page.getByRole('button', { name: 'PIN kiritish' })).toBeVisible();
  const drawn = await page.evaluate(async () => {
    const families = ['Inter Variable', 'Inter Tight Variable'];
    await Promise.all(families.map((f) => document.fonts.load(`17px "${f}"`, 'Привет ўқ oʻ')));
    return families.flatMap((f) => ['oʻgʻ', 'Привет', 'ўқғҳ'].map((s) => document.fonts.check(`17px "${f}"`, s)));
  });
  expect(drawn).toEqual([true, true, true, true, true, true]);
  await context.setOffline(false);
});

// How light the page's background is, 0 (black) to 1 (white).
async function backgroundLightness(page: Page): Promise<number> {
  const rgb = await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
  const [r, g, b] = (rgb.match(/\d+(\.\d+)?/g) ?? []).map(Number);
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
}

test('"Auto" follows the system; the night hall style is dark whatever the theme', async ({ page }) => {
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.goto('/');
  // The stored default is the light theme, whatever the system says.
  expect(await backgroundLightness(page)).toBeGreaterThan(0.8);
  await page.getByRole('button', { name: 'PIN kiritish' }).click();
  for (const d of '1111') await page.locator(`.keypad button[data-key="${d}"]`).click();
  await page.getByRole('button', { name: 'Yana' }).click();
  await page.getByRole('button', { name: 'Avto' }).click();
  await expect(page.locator('html')).not.toHaveAttribute('data-theme');
  expect(await backgroundLightness(page)).toBeLessThan(0.2);
  await page.emulateMedia({ colorScheme: 'light' });
  expect(await backgroundLightness(page)).toBeGreaterThan(0.8);

  await page.getByRole('button', { name: 'Yorugʻ' }).click();
  await page.evaluate(() => localStorage.setItem('pos.look', 'b'));
  await page.reload();
  await expect(page.locator('html')).toHaveAttribute('data-pos-style', 'b');
  expect(await backgroundLightness(page)).toBeLessThan(0.2);
});
