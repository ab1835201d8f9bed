import { describe, expect, it, vi } from 'vitest';
import { classify } from '../src/browser/requestClass';
import { needsInstallHint, registerServiceWorker, scopeOf } from '../src/browser/serviceWorkerRegistration';
import {
  BROWSER_DEFAULT_SERVER,
  HOST_DEFAULT_SERVER,
  SERVER_KEY,
  defaultServerAddress,
  startMode,
} from '../src/browser/startMode';

const ORIGIN = 'https://cafe.example';

describe('startMode', () => {
  it.each([
    ['localhost', '', 'dev'],
    ['127.0.0.1', '', 'dev'],
    ['[::1]', '', 'dev'],
    ['localhost', 'server=/api', 'server'],
    ['localhost', 'server=javascript:alert(1)', 'server'],
    ['cafe.example', '', 'server'],
    ['192.168.1.20', '', 'server'],
  ])('%s ?%s → %s', (host, query, mode) => {
    expect(startMode(host, new URLSearchParams(query))).toBe(mode);
  });
});

describe('defaultServerAddress', () => {
  const storage = (initial: Record<string, string> = {}) => {
    const data = new Map(Object.entries(initial));
    return {
      data,
      getItem: (k: string) => data.get(k) ?? null,
      setItem: (k: string, v: string) => void data.set(k, v),
    };
  };

  it.each([
    ['server=https://hub.cafe:3000', {}, false, 'https://hub.cafe:3000', 'https://hub.cafe:3000'],
    ['server=/api', {}, false, '/api', '/api'],
    ['server=javascript:alert(1)', {}, false, BROWSER_DEFAULT_SERVER, undefined],
    ['server=javascript:alert(1)', { [SERVER_KEY]: 'http://hub:3000' }, false, 'http://hub:3000', 'http://hub:3000'],
    ['', { [SERVER_KEY]: 'javascript:alert(1)' }, true, HOST_DEFAULT_SERVER, 'javascript:alert(1)'],
    ['', {}, true, HOST_DEFAULT_SERVER, undefined],
  ])('?%s with %j inside host %s → %s', (query, stored, insideHost, expected, remembered) => {
    const s = storage(stored);
    expect(defaultServerAddress(new URLSearchParams(query), s, insideHost)).toBe(expected);
    expect(s.data.get(SERVER_KEY)).toBe(remembered);
  });

  it('survives web storage that throws', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    };
    expect(defaultServerAddress(new URLSearchParams('server=/api'), broken, false)).toBe('/api');
    expect(defaultServerAddress(new URLSearchParams(''), broken, false)).toBe(BROWSER_DEFAULT_SERVER);
  });
});

describe('service worker request classification', () => {
  const req = (method: string, url: string, mode = 'cors') => ({ method, url: new URL(url, ORIGIN), mode });
  it.each([
    ['POST to the hub', req('POST', '/api/sync/events'), '/', 'network'],
    ['POST of a page', req('POST', '/', 'navigate'), '/', 'network'],
    ['snapshot under /api', req('GET', '/api/pos/snapshot'), '/', 'network'],
    ['/api itself', req('GET', '/api', 'navigate'), '/', 'network'],
    ['api under the scope', req('GET', '/pos/api/x'), '/pos/', 'network'],
    ['another origin', req('GET', 'https://cdn.example/assets/a.js'), '/', 'network'],
    ['page outside the scope', req('GET', '/', 'navigate'), '/pos/', 'network'],
    ['page navigation', req('GET', '/pos/?server=/api', 'navigate'), '/pos/', 'shell'],
    ['hashed asset', req('GET', '/assets/index-abc.js'), '/', 'static'],
    ['icon', req('GET', '/icons/icon-192.png'), '/', 'static'],
    ['manifest', req('GET', '/manifest.webmanifest'), '/', 'static'],
    ['font', req('GET', '/fonts/a.woff2'), '/', 'static'],
    ['other file', req('GET', '/sw.js'), '/', 'network'],
  ])('%s → %s', (_, r, scope, kind) => {
    expect(classify(r, ORIGIN, scope)).toBe(kind);
  });
});

describe('service worker registration', () => {
  it.each([
    ['/pos/', '/pos/'],
    ['/pos', '/pos/'],
    ['pos/', '/'],
    ['', '/'],
  ])('base %j has scope %j', (base, scope) => expect(scopeOf(base)).toBe(scope));

  it('registers the script at the scope, only outside the host and in a secure context', async () => {
    const register = vi.fn(async () => ({}) as ServiceWorkerRegistration);
    const persist = vi.fn(async () => true);
    const env = { insideHost: false, isSecureContext: true, serviceWorker: { register }, storage: { persist } };
    expect(await registerServiceWorker('/pos', env)).toBe(true);
    expect(register).toHaveBeenCalledWith('/pos/sw.js', { scope: '/pos/' });
    expect(persist).toHaveBeenCalled();
    expect(await registerServiceWorker('/', { ...env, insideHost: true })).toBe(false);
    expect(await registerServiceWorker('/', { ...env, isSecureContext: false })).toBe(false);
    expect(register).toHaveBeenCalledTimes(1);
  });

  it('ignores a failed registration', async () => {
    const register = vi.fn(async () => {
      throw new Error('blocked');
    });
    expect(
      await registerServiceWorker('/', { insideHost: false, isSecureContext: true, serviceWorker: { register } }),
    ).toBe(false);
  });
});

describe('install hint', () => {
  const iphone = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)';
  const mac = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)';
  it.each([
    [iphone, 5, undefined, false, true],
    [iphone, 5, true, false, false],
    [iphone, 5, false, true, false],
    [mac, 5, undefined, false, true],
    [mac, 0, undefined, false, false],
    ['Mozilla/5.0 (Linux; Android 14)', 5, undefined, false, false],
  ])(
    '%s touch %i standalone %s display %s → %s',
    (userAgent, maxTouchPoints, standalone, displayModeStandalone, hint) => {
      expect(needsInstallHint({ userAgent, maxTouchPoints, standalone, displayModeStandalone })).toBe(hint);
    },
  );
});
