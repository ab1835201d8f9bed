// Registers the offline page cache for the installed phone application. Never
// inside the native host, which serves the page itself.

// The application's base path with exactly one trailing "/"; a base that is
// not a path counts as "/".
export function scopeOf(base: string): string {
  if (!base.startsWith('/')) return '/';
  return base.endsWith('/') ? base : base + '/';
}

export interface WorkerEnvironment {
  insideHost: boolean;
  isSecureContext: boolean;
  serviceWorker?: Pick<ServiceWorkerContainer, 'register'>;
  storage?: Pick<StorageManager, 'persist'>;
}

export async function registerServiceWorker(base: string, env: WorkerEnvironment): Promise<boolean> {
  if (env.insideHost || !env.isSecureContext || !env.serviceWorker) return false;
  const scope = scopeOf(base);
  // Device credentials live in local storage: ask the browser not to evict it.
  // The answer is not relied on.
  env.storage?.persist().catch(() => false);
  try {
    await env.serviceWorker.register(scope + 'sw.js', { scope });
    return true;
  } catch {
    return false;
  }
}

export interface InstallHintEnvironment {
  userAgent: string;
  maxTouchPoints: number;
  standalone?: boolean;
  displayModeStandalone: boolean;
}

// iPhones and iPads need to be told how to add the application to the home
// screen; an iPad may present itself as a Macintosh with touch.
export function needsInstallHint(env: InstallHintEnvironment): boolean {
  const ios = /iPhone|iPad|iPod/.test(env.userAgent) || (/Macintosh/.test(env.userAgent) && env.maxTouchPoints > 1);
  const installed = env.standalone === true || env.displayModeStandalone;
  return ios && !installed;
}
