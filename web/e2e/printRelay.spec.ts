import { expect, test } from '@playwright/test';
import { type PrivateHub, admin, linkAndSignIn, startPrivateHub } from './privateHub';

// The kitchen printer's relay as the waiter sees it: with "relay" delivery and
// the relay gone the danger banner asks to tell the kitchen by hand; once the
// owner switches to "direct" delivery the next status poll (every 30 s) takes
// it away. A plain browser cannot write to a printer, so it never offers to
// print the undelivered jobs itself.

const BRIDGE_DOWN = 'Oshxona printeri bilan aloqa yoʻq — chiptalar chiqmayapti';
const TELL_BY_HAND = 'Buyurtmani oshxonaga oʻzingiz ayting.';
// One 30 s poll, and the request that may already be under way.
const NEXT_POLL_MS = 40_000;

let hub: PrivateHub;
let staff: Awaited<ReturnType<typeof startPrivateHub>>['staff'];

test.beforeAll(async () => {
  ({ hub, staff } = await startPrivateHub());
});
test.afterAll(async () => hub?.close());

test('the relay banner follows the delivery and the relay', async ({ page }) => {
  test.setTimeout(120_000);
  await admin(hub, 'POST', '/print/delivery', { print_delivery: 'relay' });
  await admin(hub, 'POST', '/print/relay', { online: false });
  await linkAndSignIn(page, hub, staff.manager.pin);

  const down = page.getByTestId('relay-bridge');
  await expect(down).toBeVisible({ timeout: NEXT_POLL_MS });
  await expect(down).toHaveAttribute('role', 'alert');
  await expect(down).toContainText(BRIDGE_DOWN);
  await expect(down).toContainText(TELL_BY_HAND);
  await expect(page.getByTestId('stuck-banner')).toHaveCount(0);

  await admin(hub, 'POST', '/print/delivery', { print_delivery: 'direct' });
  await expect(down).toHaveCount(0, { timeout: NEXT_POLL_MS });
  await expect(page.locator('[data-testid^="relay-"]')).toHaveCount(0);
});
