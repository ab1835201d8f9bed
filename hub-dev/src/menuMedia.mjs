// The demo menu's pictures: content-hashed WebP files under "/media/menu/"
// (a full picture ending "-800", the card's thumbnail ending "-200"), and the
// dishes they belong to. Only names of that exact form are ever read from disk.
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const MEDIA_DIR = fileURLToPath(new URL('../demo/media/', import.meta.url));
const MEDIA_PATH = /^\/media\/menu\/([0-9a-f]{16}-(?:800|200)\.webp)$/;

/** @type {Record<string, string>} dish id → picture hash */
const PICTURES = JSON.parse(readFileSync(join(MEDIA_DIR, 'pictures.json'), 'utf8'));

/** The image_url of a demo dish, or null when it has no picture. */
export const imageUrlOf = (dishId) => (PICTURES[dishId] ? `/media/menu/${PICTURES[dishId]}-800.webp` : null);

export const isMediaPath = (path) => MEDIA_PATH.test(path);

/** Answers a GET or HEAD of a media path: the picture, or 404 with the API's error body. */
export async function serveMedia(req, res, path, notFoundBody) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { allow: 'GET, HEAD' }).end();
    return;
  }
  let bytes;
  try {
    bytes = await readFile(join(MEDIA_DIR, 'menu', /** @type {RegExpExecArray} */ (MEDIA_PATH.exec(path))[1]));
  } catch {
    res.writeHead(404, { 'content-type': 'application/json; charset=utf-8' }).end(JSON.stringify(notFoundBody));
    return;
  }
  // The name is the content's hash: the file never changes.
  res.writeHead(200, {
    'content-type': 'image/webp',
    'content-length': bytes.length,
    'cache-control': 'public, max-age=31536000, immutable',
    'access-control-allow-origin': '*',
  });
  res.end(req.method === 'HEAD' ? undefined : bytes);
}
