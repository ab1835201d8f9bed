// Where thumbnails are kept: the browser's persistent Cache API, or, where it
// is missing (an insecure origin, an old engine), memory for the session only.

export interface ThumbCache {
  urls(): Promise<string[]>;
  get(url: string): Promise<Blob | null>;
  put(url: string, picture: Blob): Promise<void>;
  remove(url: string): Promise<void>;
}

export const THUMB_CACHE_NAME = 'kavrol-menu-thumbs-v1';

export function memoryThumbCache(): ThumbCache {
  const kept = new Map<string, Blob>();
  return {
    urls: async () => [...kept.keys()],
    get: async (url) => kept.get(url) ?? null,
    put: async (url, picture) => void kept.set(url, picture),
    remove: async (url) => void kept.delete(url),
  };
}

export function storageThumbCache(storage: CacheStorage): ThumbCache {
  const open = () => storage.open(THUMB_CACHE_NAME);
  return {
    urls: async () => (await (await open()).keys()).map((r) => r.url),
    get: async (url) => {
      const answer = await (await open()).match(url);
      return answer ? answer.blob() : null;
    },
    put: async (url, picture) =>
      (await open()).put(url, new Response(picture, { headers: { 'Content-Type': 'image/webp' } })),
    remove: async (url) => void (await (await open()).delete(url)),
  };
}

// The Cache API when this page may use it, else memory.
export async function thumbCacheHere(): Promise<ThumbCache> {
  if (typeof caches === 'undefined') return memoryThumbCache();
  try {
    await caches.open(THUMB_CACHE_NAME);
    return storageThumbCache(caches);
  } catch {
    return memoryThumbCache();
  }
}
