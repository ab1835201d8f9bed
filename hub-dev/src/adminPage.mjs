// The admin page: three files that hold no data and are served without the
// admin token; the page asks for the token once and sends it in a header with
// every admin request, never in an address.
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { methodNotAllowed } from './errors.mjs';
import { refusePage } from './static.mjs';

const DIR = resolve(import.meta.dirname, '../admin-page');
const FILES = {
  '/__admin/': ['index.html', 'text/html; charset=utf-8'],
  '/__admin/admin.js': ['admin.js', 'text/javascript; charset=utf-8'],
  '/__admin/admin.css': ['admin.css', 'text/css; charset=utf-8'],
};
// Only the page's own files run and are reached; no other site may frame it.
const HEADERS = {
  'content-security-policy':
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self' data:; form-action 'none'; frame-ancestors 'none'; base-uri 'none'",
  'x-content-type-options': 'nosniff',
  'referrer-policy': 'no-referrer',
  'cache-control': 'no-store',
};

/** Whether an admin path (without /api) is one of the page's files. */
export const isAdminPageFile = (path) => Object.hasOwn(FILES, path);

/** Serves a GET or HEAD of one of the page's files. */
export async function serveAdminPage(req, res, path) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    refusePage(req, res, methodNotAllowed());
    return;
  }
  const [name, type] = FILES[path];
  const body = await readFile(resolve(DIR, name));
  res.writeHead(200, { 'content-type': type, ...HEADERS });
  res.end(req.method === 'HEAD' ? undefined : body);
}
