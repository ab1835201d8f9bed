import { type Page, expect, test } from '@playwright/test';
import { linkAndSignIn, setIdleLockMinutes, startPrivateHub } from './privateHub';

// What a linked terminal's shell takes from the hub: its name, and the idle
// lock, which follows the tenant's setting: its minutes once they have
// arrived (3 until then), 0 switches it off. For the idle lock the page's
// clock is Playwright's, moved on by hand; the check runs every 5 s.

const locked = (page: Page) => page.getByRole('button', { name: 'PIN kiritish' });
const signedIn = (page: Page) => page.locator('.area-tabs');

test('the sign-in screen names the terminal by its location and terminal codes', async ({ page }) => {
  test.setTimeout(60_000);
  const { hub } = await startPrivateHub();
  try {
    const code = ((await hub.admin('POST', '/enrollment-codes')).body as { code: string }).code;
    await page.goto(`${hub.url}/?server=/api`);
    await page.getByTestId('connection-code').fill(code);
    await page.getByRole('button', { name: 'Ulash' }).click();
    // The hub's first terminal, at the demo location.
    await expect(locked(page)).toContainText('Terminal LOC01-T01', { timeout: 20_000 });
    await page.reload(); // from the stored terminal info
    await expect(locked(page)).toContainText('Terminal LOC01-T01', { timeout: 20_000 });
  } finally {
    await hub.close();
  }
});

test("the tenant's minutes from the snapshot lock the terminal", async ({ page }) => {
  test.setTimeout(60_000);
  const { hub, staff } = await startPrivateHub();
  try {
    await setIdleLockMinutes(hub, 1);
    await page.clock.install();
    await linkAndSignIn(page, hub, staff.manager.pin);
    await page.clock.fastForward('00:50');
    await expect(signedIn(page)).toBeVisible();
    await page.clock.fastForward('00:20');
    await expect(locked(page)).toBeVisible();
  } finally {
    await hub.close();
  }
});

test('0 minutes switch the idle lock off', async ({ page }) => {
  test.setTimeout(60_000);
  const { hub, staff } = await startPrivateHub();
  try {
    await setIdleLockMinutes(hub, 0);
    await page.clock.install();
    await linkAndSignIn(page, hub, staff.manager.pin);
    await page.clock.fastForward('10:00');
    await page.clock.fastForward('00:10'); // a check after the jump, for good measure
    await expect(signedIn(page)).toBeVisible();
    await expect(locked(page)).toHaveCount(0);
  } finally {
    await hub.close();
  }
});

test('minutes changed during the day apply without a restart', async ({ page }) => {
  test.setTimeout(90_000);
  const { hub, staff } = await startPrivateHub();
  try {
    await page.clock.install();
    await linkAndSignIn(page, hub, staff.manager.pin); // the demo tenant's 3 minutes
    await setIdleLockMinutes(hub, 1);
    // Each round is 70 quiet seconds after a key: only a 1-minute lock fires,
    // once the change has reached the terminal with a reference update.
    await expect
      .poll(
        async () => {
          await page.keyboard.press('Shift');
          await page.clock.fastForward('01:10');
          return locked(page).isVisible();
        },
        { timeout: 40_000, intervals: [500] },
      )
      .toBe(true);
  } finally {
    await hub.close();
  }
});
