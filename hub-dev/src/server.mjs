// hub-dev: the stand-in hub for development, demos and end-to-end tests.
// For now it serves the built page; the hub's requests come with linked mode.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, resolve, sep } from 'node:path';

const PAGE_DIR = resolve(process.env.KAVROL_PAGE_DIR ?? resolve(import.meta.dirname, '../../web/dist'));
const HOST = process.env.KAVROL_HUB_HOST ?? '0.0.0.0';
const PORT = Number(process.env.KAVROL_HUB_PORT ?? 8080);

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
};

// Maps a request path to a file inside the page folder, or null when the path
// would leave it.
export function pageFile(urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  const file = resolve(PAGE_DIR, '.' + (path.endsWith('/') ? path + 'index.html' : path));
  return file === PAGE_DIR || file.startsWith(PAGE_DIR + sep) ? file : null;
}

const server = createServer(async (req, res) => {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405).end();
    return;
  }
  const file = pageFile(req.url ?? '/');
  if (!file) {
    res.writeHead(404).end();
    return;
  }
  try {
    const body = await readFile(file);
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(req.method === 'HEAD' ? undefined : body);
  } catch {
    res.writeHead(404).end();
  }
});

server.listen(PORT, HOST, () => {
  const shown = HOST === '0.0.0.0' ? '127.0.0.1' : HOST;
  console.log(`Kavrol POS page: http://${shown}:${server.address().port}/`);
});
