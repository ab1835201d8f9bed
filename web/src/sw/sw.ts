/// <reference lib="webworker" />
// The service worker of the installed phone application: hashed assets from
// the cache, the page network-first with the last good copy as a fallback, and
// everything else (hub calls above all) left to the network.
import { classify } from '../browser/requestClass';

declare const self: ServiceWorkerGlobalScope;

export const CACHE_NAME = 'kavrol-pos-static-v1';

const scope = new URL(self.registration.scope).pathname;

self.addEventListener('install', () => {
  void self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) if (name !== CACHE_NAME) await caches.delete(name);
      await self.clients.claim();
    })(),
  );
});

async function fromCacheOrNetwork(request: Request): Promise<Response> {
  const cache = await caches.open(CACHE_NAME);
  const hit = await cache.match(request);
  if (hit) return hit;
  const answer = await fetch(request);
  if (answer.ok) await cache.put(request, answer.clone());
  return answer;
}

async function pageNetworkFirst(request: Request): Promise<Response> {
  const cache = await caches.open(CACHE_NAME);
  try {
    const answer = await fetch(request);
    if (answer.ok) await cache.put(scope, answer.clone());
    return answer;
  } catch {
    return (await cache.match(scope)) ?? Response.error();
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const kind = classify(
    { method: request.method, url: new URL(request.url), mode: request.mode },
    self.location.origin,
    scope,
  );
  if (kind === 'static') event.respondWith(fromCacheOrNetwork(request));
  else if (kind === 'shell') event.respondWith(pageNetworkFirst(request));
});
