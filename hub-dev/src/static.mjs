// The built page, served from web/dist (or $KAVROL_PAGE_DIR) with a guard
// against paths that would leave the folder.
import { readFile } from 'node:fs/promises';
import { extname, resolve, sep } from 'node:path';
import { methodNotAllowed, notFound } from './errors.mjs';

export const PAGE_DIR = resolve(process.env.KAVROL_PAGE_DIR ?? resolve(import.meta.dirname, '../../web/dist'));

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
};

/** Maps a request path to a file inside the page folder, or null when the path would leave it. */
export function pageFile(urlPath, dir = PAGE_DIR) {
  let path;
  try {
    path = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  const file = resolve(dir, '.' + (path.endsWith('/') ? path + 'index.html' : path));
  return file === dir || file.startsWith(dir + sep) ? file : null;
}

const PAGE_METHODS = 'GET, HEAD';

/** A refusal of a page request, with the error body the API answers with. */
export function refusePage(req, res, error) {
  const headers = { 'content-type': 'application/json; charset=utf-8' };
  if (error.status === 405) headers.allow = PAGE_METHODS;
  res.writeHead(error.status, headers);
  res.end(req.method === 'HEAD' ? undefined : JSON.stringify(error.body()));
}

/** Serves a GET or HEAD of the page's files. */
export async function servePage(req, res, dir = PAGE_DIR) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    refusePage(req, res, methodNotAllowed());
    return;
  }
  const file = pageFile(req.url ?? '/', dir);
  if (!file) {
    refusePage(req, res, notFound());
    return;
  }
  try {
    const body = await readFile(file);
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(req.method === 'HEAD' ? undefined : body);
  } catch {
    refusePage(req, res, notFound());
  }
}
