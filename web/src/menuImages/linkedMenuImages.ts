// The dish pictures of a linked terminal: the thumbnails kept by the last
// start first, then the pictures of the kept reference data (offline too),
// then whatever the hub link announces.
import type { Store } from '../store/store';
import { META_REFERENCE } from '../store/store';
import { MenuImages } from './menuImages';
import { type ThumbCache, thumbCacheHere } from './thumbCache';

type LinkMessage = { kind: string; data?: unknown };

// A cache whose kind is only known once the browser answered.
function cacheWhenReady(ready: Promise<ThumbCache>): ThumbCache {
  return {
    urls: async () => (await ready).urls(),
    get: async (url) => (await ready).get(url),
    put: async (url, picture) => (await ready).put(url, picture),
    remove: async (url) => (await ready).remove(url),
  };
}

async function keptMenuItems(store: Store): Promise<unknown> {
  try {
    const raw = await store.getMeta(META_REFERENCE);
    return raw === null ? [] : (JSON.parse(raw) as { sections?: { menu_items?: unknown } }).sections?.menu_items;
  } catch {
    return [];
  }
}

export function linkedMenuImages(
  store: Store,
  hubAddress: string,
  subscribe: (listener: (message: LinkMessage) => void) => () => void,
): MenuImages {
  const images = new MenuImages(hubAddress, {
    cache: cacheWhenReady(thumbCacheHere()),
    fetch: (input, init) => fetch(input, init),
    objectUrl: { create: (picture) => URL.createObjectURL(picture), revoke: (url) => URL.revokeObjectURL(url) },
    pageUrl: location.href,
  });
  const fromStore = async () => images.syncMenuItems(await keptMenuItems(store));
  void images.load().then(fromStore);
  subscribe((message) => {
    if (message.kind === 'images') images.sync((message.data ?? {}) as Record<string, string>);
    if (message.kind === 'snapshot') void fromStore();
  });
  return images;
}
