// The application version the hub is told with every push: the host's version
// inside kavrol-pos, otherwise the version compiled into the page.
import { type HostPlatform, hostPlatform } from '../host/platform';

declare const __KAVROL_APP_VERSION__: string | null;

export const DEV_APP_VERSION = '0.0.0-dev';

// The version compiled into the page at build time, if any.
export const BUILD_APP_VERSION: string =
  (typeof __KAVROL_APP_VERSION__ === 'string' && __KAVROL_APP_VERSION__) || DEV_APP_VERSION;

let remembered: string | null = null;
let asking: Promise<string> | null = null;

// Asks the platform once; every later call answers the remembered version.
export function resolveAppVersion(platform: HostPlatform | null = hostPlatform()): Promise<string> {
  if (remembered !== null) return Promise.resolve(remembered);
  asking ??= (async () => {
    let version = BUILD_APP_VERSION;
    if (platform) {
      try {
        version = await platform.appVersion();
      } catch {
        // The host did not answer: the build version stands.
      }
    }
    remembered = version;
    return version;
  })();
  return asking;
}

// For synchronous use in request headers: the build version until the
// platform has answered.
export function currentAppVersion(): string {
  return remembered ?? BUILD_APP_VERSION;
}

// Tests start every case from a page that has not asked yet.
export function forgetAppVersion(): void {
  remembered = null;
  asking = null;
}
