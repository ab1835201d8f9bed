// Which dish pictures the terminal may load: only the hub's own content-hashed
// media paths. A name is a hash of the picture, so a cached file never goes stale.

const MEDIA_PATH = /^\/media\/menu\/[0-9a-f]{16}-(800|200)\.webp$/;

export const isMediaPath = (value: unknown): value is string => typeof value === 'string' && MEDIA_PATH.test(value);

// The card's small picture: the full picture's name ending "-200" instead of "-800".
export const thumbPath = (path: string): string =>
  path.endsWith('-800.webp') ? `${path.slice(0, -9)}-200.webp` : path;

// Dish id → picture path, from the raw menu items of the hub's reference data
// (items with a non-empty text image_url).
export function imagesOf(menuItems: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  if (!Array.isArray(menuItems)) return out;
  for (const item of menuItems) {
    if (typeof item !== 'object' || item === null) continue;
    const { id, image_url: url } = item as { id?: unknown; image_url?: unknown };
    if (typeof id === 'string' && typeof url === 'string' && url !== '') out[id] = url;
  }
  return out;
}

// A WebP file starts "RIFF", four size bytes, then "WEBP".
export function isWebp(bytes: Uint8Array): boolean {
  const tag = (from: number) => String.fromCharCode(...bytes.subarray(from, from + 4));
  return bytes.length >= 12 && tag(0) === 'RIFF' && tag(8) === 'WEBP';
}
