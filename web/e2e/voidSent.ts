// A sent dish on the way to being voided: the table opened for two, one dish
// sent to the kitchen, its void dialog open with a reason chosen.
import { type Page, expect } from '@playwright/test';

export async function voidSentDish(page: Page, tableLabel: string) {
  const label = page.locator('.table-label', { hasText: new RegExp(`^${tableLabel}$`) });
  await page.locator('button.table', { has: label }).click();
  await page.getByRole('dialog').locator('[data-guests="2"]').click();
  await page.getByTestId('dish-grid').getByRole('button', { name: 'Achchiq-chuchuk', exact: true }).click();
  await page.locator('.check-send button.send').click();
  const row = page.getByTestId('check-rows').locator('.check-row');
  await expect(row).toHaveAttribute('data-status', 'sent');

  await row.getByRole('button', { name: '− Achchiq-chuchuk' }).click();
  const sheet = page.getByRole('dialog', { name: 'Taomni storno qilish' });
  await sheet.getByRole('button', { name: 'Sifat muammosi' }).click();
  return { sheet, row };
}
