// The page's one updater, inside the host only: a plain browser and phones
// have none and show no banner.
import { resolveAppVersion } from '../boot/appVersion';
import { isNewer } from '../core/appVersion';
import { type HostBridge, hostBridge } from '../host/bridge';
import { pageLog } from '../host/appLog';
import { COMMANDS } from '../host/commands';
import { describeCause } from '../hub/call';
import { restartApp } from '../shell/controlLog';
import { type Updater, type UpdateHandle, createUpdater, startUpdater } from './updater';

// The host's failure text when the program was installed by the system's
// package manager and cannot replace itself.
export const INSTALLED_BY_PACKAGE = "ilova tizim paketi sifatida o'rnatilgan: yangi versiyani paket orqali o'rnating";

const PHONE = /android|iphone|ipad/i;

export function updatesSupported(bridge: HostBridge | null, userAgent: string): bridge is HostBridge {
  return bridge !== null && !PHONE.test(userAgent);
}

// The host's update facility as the updater sees it.
export function hostUpdates(bridge: HostBridge): () => Promise<UpdateHandle | null> {
  return async () => {
    const offer = await bridge.invoke<{ version: string } | null>(COMMANDS.updateCheck);
    if (!offer) return null;
    return {
      version: offer.version,
      downloadAndInstall: async () => {
        await bridge.invoke(COMMANDS.updateInstall, { version: offer.version });
      },
    };
  };
}

let single: Updater | null | undefined;

// The first call creates the updater and starts its schedule.
export function appUpdater(): Updater | null {
  if (single !== undefined) return single;
  const bridge = hostBridge();
  if (!updatesSupported(bridge, navigator.userAgent)) return (single = null);
  single = createUpdater({
    check: hostUpdates(bridge),
    restart: () => restartApp(bridge),
    appVersion: () => resolveAppVersion(),
    isNewer,
    packagedFailure: INSTALLED_BY_PACKAGE,
    log: pageLog(bridge),
    describe: describeCause,
  });
  startUpdater(single);
  return single;
}
