import { type APIRequestContext, expect, test } from '@playwright/test';
import { ADMIN_TOKEN } from '../playwright.config';

// A keyboard-emulating card reader on the sign-in screen of a linked terminal
// in a plain browser: its burst (hex digits, capitals typed with Shift, then
// Enter) reaches neither the PIN nor the focused keypad button, and counts as
// no wrong PIN. A browser has no card service, so the tap itself is silently
// ignored.

async function connectionCode(request: APIRequestContext): Promise<string> {
  const answer = await request.post('/__admin/enrollment-codes', {
    headers: { 'x-admin-token': ADMIN_TOKEN },
    data: {},
  });
  expect(answer.ok()).toBe(true);
  return ((await answer.json()) as { code: string }).code;
}

test('a card reader typing 04A1B2C3 leaves the PIN empty, and a person’s PIN still signs in', async ({
  page,
  request,
}) => {
  test.setTimeout(60_000);
  await page.clock.install();
  await page.goto('/?server=/api');
  await page.getByTestId('connection-code').fill(await connectionCode(request));
  await page.getByRole('button', { name: 'Ulash' }).click();
  await page.getByRole('button', { name: 'PIN kiritish' }).click({ timeout: 20_000 });
  await expect(page.getByRole('heading', { name: 'PIN kodingizni kiriting' })).toBeVisible();
  await page.clock.pauseAt(Date.now() + 1000);
  await page.clock.runFor(200);
  await page.keyboard.press('1');
  // The focus on a keypad button: the reader's Enter must not press it.
  await page.locator('.keypad button[data-key="7"]').focus();
  await page.clock.runFor(200);
  for (const c of '04A1B2C3') {
    const capital = /[A-Z]/.test(c);
    if (capital) await page.keyboard.down('Shift');
    await page.keyboard.press(c);
    if (capital) await page.keyboard.up('Shift');
    await page.clock.runFor(5);
  }
  await page.keyboard.press('Enter');
  await page.clock.runFor(300);
  await expect(page.getByTestId('pin-dots')).toHaveAttribute('data-filled', '1');
  await expect(page.locator('.pin-error')).toHaveText('');
  for (const d of '111') {
    await page.clock.runFor(200);
    await page.keyboard.press(d);
  }
  await expect(page.getByText('Dilnoza Karimova')).toBeVisible({ timeout: 10_000 });
});
