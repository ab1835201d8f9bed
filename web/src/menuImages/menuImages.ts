// Dish pictures for the order screen's cards. A card never waits for the
// network: thumbnails are downloaded in the background after a sync, kept in
// the thumbnail cache, and handed out from memory. A dish whose picture is not
// here yet simply shows a card without one.
import { imagesOf, isMediaPath, isWebp, thumbPath } from './mediaPaths';
import type { ThumbCache } from './thumbCache';

export const DOWNLOADS_AT_ONCE = 2;
export const DOWNLOAD_TIMEOUT_MS = 20_000;
// Pictures arriving together cause one redraw.
export const REDRAW_AFTER_MS = 120;

export interface MenuImagesDeps {
  cache: ThumbCache;
  fetch: typeof fetch;
  objectUrl: { create(picture: Blob): string; revoke(url: string): void };
  // Where a relative hub address is resolved (the page's own address).
  pageUrl: string;
}

export class MenuImages {
  version = 0;
  private readonly ready = new Map<string, string>(); // thumbnail path → object URL
  private dishes: Record<string, string> = {}; // dish id → thumbnail path
  private readonly downloading = new Set<string>();
  private queue: string[] = [];
  private readonly listeners = new Set<() => void>();
  private redrawDue = false;
  private readonly base: string;
  private readonly basePath: string;

  constructor(
    hubAddress: string,
    private readonly deps: MenuImagesDeps,
  ) {
    this.base = hubAddress.replace(/\/+$/, '');
    this.basePath = new URL(this.base || '/', deps.pageUrl).pathname.replace(/\/+$/, '');
  }

  src(dishId: string): string | null {
    const path = this.dishes[dishId];
    return path === undefined ? null : (this.ready.get(path) ?? null);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // The thumbnails kept by an earlier start, into memory.
  async load(): Promise<void> {
    let urls: string[];
    try {
      urls = await this.deps.cache.urls();
    } catch {
      return;
    }
    for (const url of urls) {
      const { pathname } = new URL(url);
      if (!pathname.startsWith(this.basePath)) continue;
      const path = pathname.slice(this.basePath.length);
      if (!isMediaPath(path) || this.ready.has(path)) continue;
      const picture = await this.deps.cache.get(url).catch(() => null);
      if (!picture) continue;
      this.ready.set(path, this.deps.objectUrl.create(picture));
      this.changed();
    }
  }

  // The menu's pictures, dish id → image_url as the hub lists them.
  sync(pictures: Record<string, string>): void {
    const index: Record<string, string> = {};
    for (const [dishId, url] of Object.entries(pictures)) if (isMediaPath(url)) index[dishId] = thumbPath(url);
    if (JSON.stringify(index) !== JSON.stringify(this.dishes)) this.changed();
    this.dishes = index;

    const wanted = new Set(Object.values(index));
    this.queue = this.queue.filter((path) => wanted.has(path));
    for (const path of wanted)
      if (!this.ready.has(path) && !this.downloading.has(path) && !this.queue.includes(path)) this.queue.push(path);
    for (const [path, objectUrl] of this.ready) {
      if (wanted.has(path)) continue;
      this.ready.delete(path);
      this.deps.objectUrl.revoke(objectUrl);
      void this.deps.cache.remove(this.urlOf(path)).catch(() => undefined);
    }
    this.pump();
  }

  // The pictures of the raw menu items of the hub's reference data.
  syncMenuItems(menuItems: unknown): void {
    this.sync(imagesOf(menuItems));
  }

  private urlOf(path: string): string {
    return new URL(this.base + path, this.deps.pageUrl).href;
  }

  private pump(): void {
    while (this.downloading.size < DOWNLOADS_AT_ONCE && this.queue.length > 0) {
      const path = this.queue.shift()!;
      this.downloading.add(path);
      void this.download(path).finally(() => {
        this.downloading.delete(path);
        this.pump();
      });
    }
  }

  // Any failure is silent: the card stays without a picture and the next sync tries again.
  private async download(path: string): Promise<void> {
    const url = this.urlOf(path);
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), DOWNLOAD_TIMEOUT_MS);
    try {
      const answer = await this.deps.fetch(url, { signal: abort.signal });
      if (!answer.ok) return;
      const bytes = new Uint8Array(await answer.arrayBuffer());
      // Something else under the picture's name (an error page, a proxy's notice) is never kept.
      if (!isWebp(bytes)) return;
      if (!Object.values(this.dishes).includes(path)) return; // left the menu meanwhile
      const picture = new Blob([bytes], { type: 'image/webp' });
      await this.deps.cache.put(url, picture).catch(() => undefined);
      this.ready.set(path, this.deps.objectUrl.create(picture));
      this.changed();
    } catch {
      // offline or timed out
    } finally {
      clearTimeout(timer);
    }
  }

  private changed(): void {
    this.version += 1;
    if (this.redrawDue) return;
    this.redrawDue = true;
    setTimeout(() => {
      this.redrawDue = false;
      for (const listener of [...this.listeners]) listener();
    }, REDRAW_AFTER_MS);
  }
}
