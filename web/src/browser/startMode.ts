// How the page starts outside a linked terminal, and which hub address the link
// screen offers.

export type StartMode = 'server' | 'dev';

// Web-storage key of the remembered hub address.
export const SERVER_KEY = 'pos.server';

// The hub address built into the page: inside the host a LAN hub, in a browser
// the hub that served the page. The host's value can be replaced at build time.
export const HOST_DEFAULT_SERVER: string = import.meta.env.VITE_KAVROL_HUB_URL ?? 'http://kavrol-hub.local:3000';
export const BROWSER_DEFAULT_SERVER = '/api';

const LOCAL_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]', '::1']);

export function isLocalHost(hostname: string): boolean {
  return LOCAL_HOSTS.has(hostname);
}

// "dev" only for a page on this machine that was not told where its hub is.
export function startMode(hostname: string, params: URLSearchParams): StartMode {
  return params.has('server') || !isLocalHost(hostname) ? 'server' : 'dev';
}

// An address is taken only when it is a web address or a path on this origin:
// anything else (a "javascript:" text, say) is ignored.
export function acceptableServer(value: string | null | undefined): value is string {
  return typeof value === 'string' && /^(https?:\/\/|\/)/.test(value);
}

export type WebStorage = Pick<Storage, 'getItem' | 'setItem'>;

// The start parameter (remembered), else the remembered value, else the default.
// Web storage that fails never stops the start.
export function defaultServerAddress(params: URLSearchParams, storage: WebStorage | null, insideHost: boolean): string {
  const given = params.get('server');
  if (acceptableServer(given)) {
    try {
      storage?.setItem(SERVER_KEY, given);
    } catch {
      // storage full or switched off: the address still works for this start
    }
    return given;
  }
  let remembered: string | null;
  try {
    remembered = storage?.getItem(SERVER_KEY) ?? null;
  } catch {
    remembered = null;
  }
  if (acceptableServer(remembered)) return remembered;
  return insideHost ? HOST_DEFAULT_SERVER : BROWSER_DEFAULT_SERVER;
}
