import { expect, test } from '@playwright/test';

test('the built page loads the core and shows a value it computed', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto('/');
  await expect(page.getByTestId('core-version')).toHaveText('0.3.15');
  // taxInclusive(12 375 000, 1 200 bp), computed by the module in the browser.
  await expect(page.getByTestId('core-check')).toHaveText('1325893');
  expect(errors).toEqual([]);
});
