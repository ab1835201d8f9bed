import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isMediaPath, thumbPath, isWebp } from '../src/menuImages/mediaPaths';
import { DOWNLOADS_AT_ONCE, MenuImages, REDRAW_AFTER_MS } from '../src/menuImages/menuImages';
import { memoryThumbCache, type ThumbCache } from '../src/menuImages/thumbCache';

const HUB = 'http://hub.test:8080/api/';
const PAGE = 'http://hub.test:8080/';
const hash = (n: number) => n.toString(16).padStart(16, '0');
const full = (n: number) => `/media/menu/${hash(n)}-800.webp`;
const thumbUrl = (n: number) => `http://hub.test:8080/api/media/menu/${hash(n)}-200.webp`;
const WEBP = new Uint8Array(
  [...'RIFF']
    .map((c) => c.charCodeAt(0))
    .concat(
      [4, 0, 0, 0],
      [...'WEBP'].map((c) => c.charCodeAt(0)),
    ),
);

describe('media paths', () => {
  it.each([
    [full(1), true],
    [`/media/menu/${hash(1)}-200.webp`, true],
    [`https://elsewhere.test/media/menu/${hash(1)}-800.webp`, false],
    ['/media/menu/00000000000000AB-800.webp', false],
    ['/media/menu/0000000000000ab-800.webp', false],
    [`/media/menu/${hash(1)}-400.webp`, false],
    [`/media/menu/${hash(1)}-800.png`, false],
    [`/media/menu/../${hash(1)}-800.webp`, false],
    [42, false],
  ])('%s → %s', (path, ok) => expect(isMediaPath(path)).toBe(ok));

  it('the card takes the small picture; other names stay as they are', () => {
    expect(thumbPath(full(7))).toBe(`/media/menu/${hash(7)}-200.webp`);
    expect(thumbPath(`/media/menu/${hash(7)}-200.webp`)).toBe(`/media/menu/${hash(7)}-200.webp`);
  });

  it('knows a WebP file by its header', () => {
    expect(isWebp(WEBP)).toBe(true);
    expect(isWebp(new TextEncoder().encode('<html>not found</html>'))).toBe(false);
    expect(isWebp(new Uint8Array(3))).toBe(false);
  });
});

// A hub whose answers the test releases one by one.
function slowHub(answer: (url: string) => Response = () => new Response(WEBP)) {
  const waiting: { url: string; release: () => void }[] = [];
  let inFlight = 0;
  let most = 0;
  const requested: string[] = [];
  const fetch = vi.fn((input: RequestInfo | URL) => {
    const url = String(input);
    requested.push(url);
    inFlight += 1;
    most = Math.max(most, inFlight);
    return new Promise<Response>((resolve) =>
      waiting.push({
        url,
        release: () => {
          inFlight -= 1;
          resolve(answer(url));
        },
      }),
    );
  });
  return { fetch, waiting, requested, most: () => most };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

function imagesWith(fetch: typeof globalThis.fetch, cache: ThumbCache = memoryThumbCache()) {
  let made = 0;
  const images = new MenuImages(HUB, {
    cache,
    fetch,
    objectUrl: { create: () => `blob:${++made}`, revoke: vi.fn() },
    pageUrl: PAGE,
  });
  return { images, cache };
}

describe('dish pictures', () => {
  it(`ten thumbnails never have more than ${DOWNLOADS_AT_ONCE} requests in flight, and all arrive`, async () => {
    const hub = slowHub();
    const { images } = imagesWith(hub.fetch as unknown as typeof fetch);
    images.sync(Object.fromEntries(Array.from({ length: 10 }, (_, i) => [`d${i}`, full(i)])));
    while (hub.waiting.length > 0) {
      hub.waiting.shift()!.release();
      await settle();
      await settle();
    }
    expect(hub.most()).toBe(DOWNLOADS_AT_ONCE);
    expect(hub.requested).toHaveLength(10);
    expect(Array.from({ length: 10 }, (_, i) => images.src(`d${i}`))).not.toContain(null);
  });

  it('never requests a foreign or odd address', async () => {
    const hub = slowHub();
    const { images } = imagesWith(hub.fetch as unknown as typeof fetch);
    images.sync({ a: 'https://evil.test/x-800.webp', b: '/media/menu/XYZ-800.webp', c: full(3) });
    expect(hub.requested).toEqual([thumbUrl(3)]);
  });

  it('keeps nothing that is not a WebP picture, and a failed answer stays quiet', async () => {
    const hub = slowHub((url) =>
      url === thumbUrl(1) ? new Response('<html>proxy notice</html>') : new Response('', { status: 404 }),
    );
    const { images, cache } = imagesWith(hub.fetch as unknown as typeof fetch);
    images.sync({ a: full(1), b: full(2) });
    hub.waiting.splice(0).forEach((w) => w.release());
    await settle();
    await settle();
    expect([images.src('a'), images.src('b')]).toEqual([null, null]);
    expect(await cache.urls()).toEqual([]);
  });

  it('a picture that left the menu leaves the cache at the next sync', async () => {
    const hub = slowHub();
    const { images, cache } = imagesWith(hub.fetch as unknown as typeof fetch);
    images.sync({ a: full(1), b: full(2) });
    hub.waiting.splice(0).forEach((w) => w.release());
    await settle();
    await settle();
    expect(await cache.urls()).toEqual([thumbUrl(1), thumbUrl(2)]);
    images.sync({ a: full(1) });
    await settle();
    expect(await cache.urls()).toEqual([thumbUrl(1)]);
    expect(images.src('b')).toBeNull();
  });

  it('after a restart offline, kept thumbnails show at once and uncached dishes have none', async () => {
    const cache = memoryThumbCache();
    await cache.put(thumbUrl(1), new Blob([WEBP]));
    await cache.put('http://elsewhere.test/api/media/menu/0000000000000001-200.webp', new Blob([WEBP]));
    const offline = vi.fn(() => Promise.reject(new TypeError('Failed to fetch')));
    const { images } = imagesWith(offline as unknown as typeof fetch, cache);
    await images.load();
    images.sync({ a: full(1), b: full(2) });
    expect(images.src('a')).toMatch(/^blob:/);
    expect(images.src('b')).toBeNull();
    await settle();
    expect(offline).toHaveBeenCalledTimes(1); // only the missing one is tried
  });

  describe('redraws', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it('pictures arriving together cause one redraw', async () => {
      const cache = memoryThumbCache();
      for (const n of [1, 2, 3]) await cache.put(thumbUrl(n), new Blob([WEBP]));
      const { images } = imagesWith(vi.fn() as unknown as typeof fetch, cache);
      const redraw = vi.fn();
      images.subscribe(redraw);
      await images.load();
      expect(images.version).toBe(3);
      expect(redraw).not.toHaveBeenCalled();
      vi.advanceTimersByTime(REDRAW_AFTER_MS);
      expect(redraw).toHaveBeenCalledTimes(1);
    });
  });
});
