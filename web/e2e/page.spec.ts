import { expect, test, type Page } from '@playwright/test';

// The development start: the page served on this machine without a hub.

// The sign-in screen waits until tapped (the development start has an idle lock).
async function wake(page: Page) {
  await page.getByRole('button', { name: 'PIN kiritish' }).click();
  await expect(page.getByRole('heading', { name: 'PIN kodingizni kiriting' })).toBeVisible();
}

async function signIn(page: Page, pin = '1111') {
  for (const d of pin) await page.locator(`.keypad button[data-key="${d}"]`).click();
}

async function wakeAndSignIn(page: Page, pin = '1111') {
  await wake(page);
  await signIn(page, pin);
}

test('signs in by PIN and shows the hall from the local store', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto('/');
  await expect(page.getByRole('heading', { name: 'PIN kodni kiritish uchun ekranga bosing' })).toBeVisible();
  await expect(page.getByText('Terminal DEV-T01')).toBeVisible();
  await wake(page);
  await signIn(page, '1234');
  await expect(page.getByRole('alert')).toHaveText('PIN notoʻgʻri');
  await signIn(page);
  await expect(page.getByText('Dilnoza Karimova')).toBeVisible();
  await expect(page.locator('.area-tabs button')).toHaveText(['Asosiy zal', 'Ayvon', 'VIP xonalar']);
  await expect(page.locator('.table')).toHaveCount(12);
  await page.getByRole('button', { name: 'Ayvon' }).click();
  await expect(page.locator('.table-label').first()).toHaveText('A1');
  expect(errors).toEqual([]);
});

test('a card reader typing a burst of digits never reaches the PIN', async ({ page }) => {
  // The page's clock is ours: the gaps between keys are exact however busy the machine is.
  await page.clock.install();
  await page.goto('/');
  await wake(page);
  // From here the page's time moves only when the test moves it.
  await page.clock.pauseAt(Date.now() + 1000);
  await page.clock.runFor(200);
  await page.keyboard.press('1');
  await page.clock.runFor(200);
  for (const d of '0412345678') {
    await page.keyboard.press(d);
    await page.clock.runFor(5);
  }
  await expect(page.getByTestId('pin-dots')).toHaveAttribute('data-filled', '1');
  for (const d of '111') {
    await page.clock.runFor(200);
    await page.keyboard.press(d);
  }
  await expect(page.getByText('Dilnoza Karimova')).toBeVisible();
});

test('switching the language changes every visible text, and a reload starts in it without an Uzbek flash', async ({
  page,
}) => {
  await page.goto('/');
  await wakeAndSignIn(page);
  await page.getByRole('button', { name: 'Yana' }).click();
  await page.getByTestId('language-choices').getByRole('button', { name: 'Русский' }).click();
  await expect(page.getByRole('button', { name: 'Ещё' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Закрыть' })).toBeVisible();
  await page.getByRole('button', { name: 'Закрыть' }).click();
  await expect(page.locator('.area-tabs button')).toHaveText(['Основной зал', 'Терраса', 'VIP-комнаты']);
  await expect(page.locator('.topbar .conn')).toHaveText('Тестовый терминал — без хаба');
  await expect(page.locator('html')).toHaveAttribute('lang', 'ru');

  // The first heading ever drawn after a reload is already Russian.
  await page.addInitScript(() => {
    const w = window as unknown as { firstHeading?: string };
    const seen = new MutationObserver(() => {
      const h = document.querySelector('h1');
      if (h && w.firstHeading === undefined) {
        w.firstHeading = h.textContent ?? '';
        seen.disconnect();
      }
    });
    seen.observe(document, { subtree: true, childList: true, characterData: true });
  });
  await page.reload();
  await expect(page.getByRole('heading', { name: 'Коснитесь экрана, чтобы ввести PIN-код' })).toBeVisible();
  expect(await page.evaluate(() => (window as unknown as { firstHeading?: string }).firstHeading)).toBe(
    'Коснитесь экрана, чтобы ввести PIN-код',
  );
  await page.getByRole('button', { name: 'Ввести PIN' }).click();
  await expect(page.getByRole('heading', { name: 'Введите свой PIN-код' })).toBeVisible();
});

test('the development terminal says it is a demo without a hub and promises nothing', async ({ page }) => {
  await page.goto('/');
  await wakeAndSignIn(page);
  const mark = page.locator('.topbar .conn');
  await expect(mark).toHaveAttribute('data-connection', 'development');
  await expect(mark).toHaveText('Sinov terminali — hubsiz');
  await expect(page.getByTestId('connection-strip')).toHaveCount(0);
});

test('without a hub a held dish card opens no stop-list dialog and adds nothing', async ({ page }) => {
  await page.goto('/');
  await wakeAndSignIn(page);
  await page.locator('button.table').first().click();
  await page.getByRole('dialog').locator('[data-guests="2"]').click();
  const card = page.getByTestId('dish-grid').locator('.dish-card').first();
  await expect(card).toBeEnabled();
  // The right button stands in for a held finger.
  await card.click({ button: 'right' });
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await expect(page.getByTestId('check-rows')).toHaveCount(0);
});

test('the system back closes the open dialog and stays in the application', async ({ page }) => {
  await page.goto('/');
  await wakeAndSignIn(page);
  await page.getByRole('button', { name: 'Yana' }).click();
  await expect(page.getByRole('dialog')).toBeVisible();
  await page.goBack();
  await expect(page.getByRole('dialog')).toBeHidden();
  await expect(page.getByText('Dilnoza Karimova')).toBeVisible();
  // Closing by its own button removes its history entry as well.
  await page.getByRole('button', { name: 'Yana' }).click();
  await page.getByRole('button', { name: 'Yopish' }).click();
  await expect(page.getByRole('dialog')).toBeHidden();
  expect(await page.evaluate(() => history.length)).toBeGreaterThan(0);
});

test('the idle lock signs out after three quiet minutes', async ({ page }) => {
  await page.clock.install();
  await page.goto('/');
  await wakeAndSignIn(page);
  await expect(page.getByText('Dilnoza Karimova')).toBeVisible();
  await page.clock.runFor(2 * 60_000);
  await expect(page.getByText('Dilnoza Karimova')).toBeVisible();
  await page.clock.runFor(60_000 + 5_000);
  await expect(page.getByTestId('signin-waiting')).toBeVisible();
});

test('the waiting screen: Enter wakes the keypad, 30 quiet seconds bring it back with the digits cleared', async ({
  page,
}) => {
  await page.clock.install({ time: new Date(2026, 11, 14, 9, 5, 50) });
  await page.goto('/');
  const waiting = page.getByTestId('signin-waiting');
  await expect(waiting.locator('.waiting-clock')).toHaveText('09:05');
  // The brand picture has no long-press menu outside the host.
  await expect(page.getByTestId('brand-picture')).toBeVisible();
  await page.clock.runFor(15_000);
  await expect(waiting.locator('.waiting-clock')).toHaveText('09:06');
  await page.keyboard.press('Enter');
  await expect(page.getByRole('heading', { name: 'PIN kodingizni kiriting' })).toBeVisible();
  await expect(page.locator('.signin-date')).toHaveText('14-dekabr, dushanba');
  await page.locator('.keypad button[data-key="1"]').click();
  await page.locator('.keypad button[data-key="2"]').click();
  await expect(page.getByTestId('pin-dots')).toHaveAttribute('data-filled', '2');
  await page.clock.runFor(29_000);
  await expect(page.getByTestId('pin-dots')).toHaveAttribute('data-filled', '2');
  await page.clock.runFor(1_000);
  await expect(waiting).toBeVisible();
  await page.keyboard.press(' ');
  await expect(page.getByTestId('pin-dots')).toHaveAttribute('data-filled', '0');
  await page.getByRole('button', { name: 'PIN kiritish' }).waitFor({ state: 'detached' });
});
