// Pictures of screens saved as test artefacts, to look at before a screen is
// called done: build/test-results/screenshots/NAME.png, once the fonts are in.
import { mkdirSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Page } from '@playwright/test';

export const SCREENSHOTS = resolve(import.meta.dirname, '../../build/test-results/screenshots');

export async function saveScreenshot(page: Page, name: string): Promise<void> {
  mkdirSync(SCREENSHOTS, { recursive: true });
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  await page.screenshot({ path: resolve(SCREENSHOTS, `${name}.png`) });
}
