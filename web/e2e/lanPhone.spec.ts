import { expect, test } from '@playwright/test';
import config, { ADMIN_TOKEN } from '../playwright.config';

// A phone on the restaurant's network opens the hub's plain http address: the
// link screen says why linking by code cannot work there, a link request
// still does, and the owner approves it on hub-dev's admin page.

// Chromium counts 127.0.0.1 as secure; a name that is not this machine's is
// not, so this name (led to the same hub) shows the page as a phone sees it.
const LAN_NAME = 'pos-hub.test';
const baseURL = new URL(String(config.use?.baseURL));
const launch = config.use?.launchOptions ?? {};
test.use({
  launchOptions: { ...launch, args: [...(launch.args ?? []), `--host-resolver-rules=MAP ${LAN_NAME} 127.0.0.1`] },
});

const ADMIN = { 'x-admin-token': ADMIN_TOKEN };

test('a phone on plain http is told why a code cannot link it, sends a request, and the owner approves it on the admin page', async ({
  page,
  browser,
  request,
}) => {
  test.setTimeout(60_000);
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`http://${LAN_NAME}:${baseURL.port}/?server=/api`);
  expect(await page.evaluate(() => window.isSecureContext)).toBe(false);

  // Said before anyone types a code; the code cannot be typed or sent.
  const insecure = page.getByTestId('insecure-page');
  await expect(insecure).toContainText('Bu sahifa himoyalanmagan manzildan (http) ochilgan');
  await expect(insecure).toContainText('Serverning https manzilini oching');
  await expect(page.getByTestId('connection-code')).toBeDisabled();
  await expect(page.getByRole('button', { name: 'Ulash' })).toBeDisabled();

  await page.getByRole('button', { name: 'Soʻrov yuborish' }).click();
  const pairing = page.getByTestId('pairing-code');
  await expect(pairing).toHaveText(/^\d{6}$/);
  const code = (await pairing.textContent()) ?? '';
  const listed = (await (await request.get('/__admin/enroll-requests', { headers: ADMIN })).json()) as {
    requests: { request_id: string; pairing_code: string }[];
  };
  const requestId = listed.requests.find((r) => r.pairing_code === code)?.request_id;
  expect(requestId).toBeTruthy();

  // The owner's admin page: nothing is shown until the token is given.
  const owner = await (await browser.newContext()).newPage();
  owner.on('pageerror', (e) => errors.push(String(e)));
  await owner.goto('/__admin/');
  await expect(owner.locator('#panels')).toBeHidden();
  await owner.getByLabel('Admin token').fill('not-the-token');
  await owner.getByRole('button', { name: 'Open' }).click();
  await expect(owner.getByRole('alert').filter({ hasText: 'The admin token was not accepted' })).toBeVisible();
  await expect(owner.locator('#panels')).toBeHidden();
  await owner.getByLabel('Admin token').fill(ADMIN_TOKEN);
  await owner.getByRole('button', { name: 'Open' }).click();

  const row = owner.locator(`#requests tr[data-request="${requestId}"]`);
  await expect(row).toContainText('pending');
  // A wrong pairing code is refused and the request stays open.
  await row.getByLabel('Pairing code shown on the device').fill(code === '000000' ? '111111' : '000000');
  await row.getByRole('button', { name: 'Approve' }).click();
  await expect(owner.locator('#status')).toContainText('VALIDATION_ERROR');
  await row.getByLabel('Pairing code shown on the device').fill(code);
  await row.getByRole('button', { name: 'Approve' }).click();
  await expect(row).toContainText(/approved|delivered/);

  // The phone links and loads the hall: its sign-in screen waits.
  await expect(page.getByRole('button', { name: 'PIN kiritish' })).toBeVisible({ timeout: 20_000 });
  const devices = owner.locator('#devices tbody tr');
  await expect(devices.filter({ hasText: 'web' }).last()).toContainText('active');
  expect(errors).toEqual([]);
});
