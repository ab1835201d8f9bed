// Which requests the offline page cache may answer. Hub calls are never cached.

export type RequestClass = 'network' | 'shell' | 'static';

export interface RequestFacts {
  method: string;
  url: URL;
  mode: string; // "navigate" for a page navigation
}

const STATIC_ENDINGS = ['.png', '.ico', '.webmanifest', '.woff', '.woff2'];

const isApi = (path: string) => path === 'api' || path.startsWith('api/');

export function classify(req: RequestFacts, origin: string, scope: string): RequestClass {
  if (req.method !== 'GET') return 'network';
  if (req.url.origin !== origin) return 'network';
  const path = req.url.pathname;
  if (isApi(path.slice(1))) return 'network';
  if (!path.startsWith(scope)) return 'network';
  const relative = path.slice(scope.length);
  if (isApi(relative)) return 'network';
  if (req.mode === 'navigate') return 'shell';
  if (relative.startsWith('assets/') || STATIC_ENDINGS.some((end) => relative.endsWith(end))) return 'static';
  return 'network';
}
