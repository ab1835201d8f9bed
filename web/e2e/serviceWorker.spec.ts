import { expect, test } from '@playwright/test';

// The offline page cache of the installed phone application, in a real browser.
test('the service worker caches the page and assets, never the hub, and serves the page offline', async ({
  page,
  context,
}) => {
  await page.goto('/');
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
  await page.reload(); // now controlled by the worker; the sign-in screen waits until tapped
  await expect(page.getByRole('heading', { name: 'PIN kodni kiritish uchun ekranga bosing' })).toBeVisible();
  expect(await page.evaluate(() => navigator.serviceWorker.controller !== null)).toBe(true);

  // Hub calls go to the network untouched: a POST and a GET under /api.
  const apiStatus = await page.evaluate(async () => {
    const post = await fetch('/api/sync/events', { method: 'POST', body: '[]' });
    const get = await fetch('/api/pos/snapshot');
    return [post.status, get.status];
  });
  expect(apiStatus.every((s) => s >= 400)).toBe(true);

  const cached = await page.evaluate(async () => {
    const names = await caches.keys();
    const cache = await caches.open('kavrol-pos-static-v1');
    return { names, urls: (await cache.keys()).map((r) => new URL(r.url).pathname) };
  });
  expect(cached.names).toEqual(['kavrol-pos-static-v1']);
  expect(cached.urls).toContain('/');
  expect(cached.urls.some((u) => u.startsWith('/assets/'))).toBe(true);
  expect(cached.urls.some((u) => u.startsWith('/api'))).toBe(false);

  await context.setOffline(true);
  await page.reload();
  await expect(page.getByRole('heading', { name: 'PIN kodni kiritish uchun ekranga bosing' })).toBeVisible();
  await context.setOffline(false);
});
