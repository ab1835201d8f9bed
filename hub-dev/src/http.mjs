// Request plumbing: the route table, JSON bodies, error answers, and the
// split between the hub's API (bare paths and the same under /api), the admin
// page and endpoints, and the page.
import { isAdminPageFile, serveAdminPage } from './adminPage.mjs';
import { HubError, invalid, methodNotAllowed, notFound } from './errors.mjs';
import { isMediaPath, serveMedia } from './menuMedia.mjs';
import { servePage } from './static.mjs';

export const BODY_MAX = 2 * 1024 * 1024;
export const API_PREFIX = '/api';
export const ADMIN_PREFIX = '/__admin';
const REPLY = Symbol('reply');
// The terminal's page may come from another origin (the desktop host's own
// scheme): the API allows any origin. Authentication is by header tokens,
// never cookies, so no credentials are allowed across origins.
const CORS = {
  'access-control-allow-origin': '*',
  'access-control-allow-methods': 'GET, POST, PUT, PATCH, DELETE',
  'access-control-allow-headers':
    'accept, authorization, content-type, x-idempotency-key, x-clock-offset, x-app-version, x-authorization-token',
  'access-control-max-age': '600',
};

/** An answer with a status other than 200. */
export const reply = (status, body) => ({ [REPLY]: true, status, body });

/**
 * A route: method, a path pattern with {name} parameters, and a handler
 * (ctx) → answer body (status 200) or {status, body}.
 */
export function route(method, pattern, handler) {
  const names = [];
  const source = pattern.replace(/\{(\w+)\}/g, (_, name) => {
    names.push(name);
    return '([^/]+)';
  });
  return { method, regex: new RegExp(`^${source}$`), names, handler };
}

function match(routes, method, path) {
  let pathKnown = false;
  for (const r of routes) {
    const m = r.regex.exec(path);
    if (!m) continue;
    pathKnown = true;
    if (r.method !== method) continue;
    const params = {};
    try {
      r.names.forEach((name, i) => (params[name] = decodeURIComponent(m[i + 1])));
    } catch {
      throw invalid('yoʻl parametri notoʻgʻri');
    }
    return { route: r, params };
  }
  if (pathKnown) throw methodNotAllowed();
  return null;
}

/** Reads a JSON body: null when empty, VALIDATION_ERROR when it is not JSON or too big. */
export function readJson(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > BODY_MAX) {
        // answered at once; the rest of the body is read and dropped
        chunks.length = 0;
        reject(new HubError(413, 'VALIDATION_ERROR', 'soʻrov tanasi juda katta'));
        return;
      }
      chunks.push(chunk);
    });
    req.on('error', reject);
    req.on('end', () => {
      if (size > BODY_MAX) return;
      const text = Buffer.concat(chunks).toString('utf8');
      if (text.trim() === '') return resolve(null);
      try {
        resolve(JSON.parse(text));
      } catch {
        reject(invalid('soʻrov tanasi JSON emas'));
      }
    });
  });
}

export function sendJson(res, status, body) {
  if (res.headersSent || res.destroyed) return;
  const text = body === undefined ? '' : JSON.stringify(body);
  res.writeHead(status, { 'content-type': 'application/json; charset=utf-8', 'cache-control': 'no-store' });
  res.end(text);
}

/** Where a path belongs: the admin endpoints, the API (without /api) or the page. */
export function classify(path) {
  const bare = path === API_PREFIX || path.startsWith(API_PREFIX + '/') ? path.slice(API_PREFIX.length) || '/' : path;
  if (bare === ADMIN_PREFIX || bare.startsWith(ADMIN_PREFIX + '/')) return { area: 'admin', path: bare };
  if (bare !== path) return { area: 'api', path: bare };
  return { area: 'maybe-api', path };
}

/**
 * The request handler.
 * @param {{api: any[], admin: any[], faults: import('./faults.mjs').Faults, authorizeAdmin: (req: any) => void, log: (line: string) => void, pageDir?: string}} options
 */
export function handler({ api, admin, faults, authorizeAdmin, log, pageDir }) {
  return async (req, res) => {
    let url;
    try {
      url = new URL(req.url ?? '/', 'http://hub.local');
    } catch {
      sendJson(res, 400, invalid('manzil notoʻgʻri').body());
      return;
    }
    const { area, path } = classify(url.pathname);
    try {
      if (area === 'admin') {
        if (path === ADMIN_PREFIX && (req.method === 'GET' || req.method === 'HEAD')) {
          res.writeHead(308, { location: `${url.pathname}/` }).end();
          return;
        }
        if (isAdminPageFile(path)) return await serveAdminPage(req, res, path);
        authorizeAdmin(req);
        const found = match(admin, req.method, path);
        if (!found) throw notFound('admin yoʻli topilmadi');
        return await answer(found, req, res, url);
      }
      const known = api.some((r) => r.regex.test(path));
      if (known || area === 'api') {
        res.setHeader('access-control-allow-origin', CORS['access-control-allow-origin']);
        if (req.method === 'OPTIONS') {
          res.writeHead(204, CORS).end();
          return;
        }
      }
      const found = match(api, req.method, path);
      if (!found && isMediaPath(path)) {
        if (faults.intercept(req, res)) return;
        return await serveMedia(req, res, path, notFound('rasm topilmadi').body());
      }
      if (!found) {
        if (area === 'api') throw notFound('yoʻl topilmadi');
        return await servePage(req, res, pageDir);
      }
      if (faults.intercept(req, res)) return;
      await answer(found, req, res, url);
    } catch (error) {
      if (error instanceof HubError) {
        sendJson(res, error.status, error.body());
      } else {
        log(`ichki xato: ${error?.name ?? 'Error'}: ${String(error?.message ?? error).slice(0, 160)}`);
        sendJson(res, 500, new HubError(500, 'INTERNAL', 'server ichki xatosi').body());
      }
    }
  };
}

async function answer(found, req, res, url) {
  const body = req.method === 'GET' || req.method === 'HEAD' || req.method === 'DELETE' ? null : await readJson(req);
  const result = await found.route.handler({
    req,
    params: found.params,
    query: url.searchParams,
    body,
    headers: req.headers,
  });
  if (result?.[REPLY]) sendJson(res, result.status, result.body);
  else sendJson(res, 200, result ?? null);
}
