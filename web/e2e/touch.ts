// A finger on the screen, through the browser's own touch input.
import { type Locator, type Page, expect } from '@playwright/test';

export async function centre(target: Locator): Promise<{ x: number; y: number }> {
  const box = (await target.boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// A finger held on the target until `until` shows, then lifted.
export async function longPress(page: Page, target: Locator, until: Locator): Promise<void> {
  const at = await centre(target);
  const cdp = await page.context().newCDPSession(page);
  const point = { x: at.x, y: at.y, id: 1 };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await expect(until).toBeVisible();
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}
