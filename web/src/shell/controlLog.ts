// App control from the service menu: the host commands that minimise, restart
// or close the program, and the local record of who did it. The record stays
// on the device across the store's clean-up (a device-lifetime key).
import type { HostBridge } from '../host/bridge';
import { COMMANDS } from '../host/commands';
import { META_APP_CONTROL_LOG, type Store } from '../store/store';
import type { ServiceAction, ServiceControl } from './serviceMenu';

export const MAX_ENTRIES = 50;

export type ControlAction = 'minimize' | 'restart' | 'exit';

export interface ControlLogEntry {
  at: string; // ISO 8601
  action: ControlAction;
  by: string | null; // the approving manager; null for minimise
}

export const CONTROL_COMMANDS = {
  minimize: COMMANDS.windowMinimize,
  restart: COMMANDS.appRestart,
  exit: COMMANDS.appExit,
} as const;

// A stored JSON list; a missing, unreadable or non-list value is an empty list.
export function storedList(raw: string | null): unknown[] {
  if (raw === null) return [];
  try {
    const value: unknown = JSON.parse(raw);
    return Array.isArray(value) ? value : [];
  } catch {
    return [];
  }
}

// Appends one entry and keeps the last MAX_ENTRIES.
export async function logControl(
  store: Pick<Store, 'getMeta' | 'setMeta'>,
  action: ControlAction,
  by: string | null,
  clock: () => number = Date.now,
): Promise<void> {
  const entries = storedList(await store.getMeta(META_APP_CONTROL_LOG));
  const entry: ControlLogEntry = { at: new Date(clock()).toISOString(), action, by };
  entries.push(entry);
  await store.setMeta(META_APP_CONTROL_LOG, JSON.stringify(entries.slice(-MAX_ENTRIES)));
}

// The window goes to the background; the host brings it back full screen.
export const minimizeApp = (host: HostBridge): Promise<unknown> => host.invoke(CONTROL_COMMANDS.minimize);
// Neither answers when it works: the process restarts or ends.
export const restartApp = (host: HostBridge): Promise<unknown> => host.invoke(CONTROL_COMMANDS.restart);
export const exitApp = (host: HostBridge): Promise<unknown> => host.invoke(CONTROL_COMMANDS.exit);

// Shown after "Bajarilmadi: " when queued events could not be written: the
// program stays, so nothing the staff took is lost with the process.
export const QUEUE_NOT_SAVED = 'navbatdagi amallar bazaga yozilmadi — qayta urinib koʻring';

export interface AppControlOptions {
  host: HostBridge;
  // The event queue: everything it accepted is written before the program goes.
  queue?: { flush(): Promise<void>; readonly pending: number };
  store: Pick<Store, 'getMeta' | 'setMeta'>;
  // The hub report of a restart or exit; none on a device without a hub.
  reporter: { report(action: ServiceAction, managerId: string, pin?: string): Promise<void> } | null;
  verifyManager: (pin: string) => Promise<string | null>;
  now?: () => number;
}

// The service menu's steps in their fixed order: the local record, then the
// hub report (stored before the program goes away), then the queue written
// out, then the host command.
export function appControl(options: AppControlOptions): ServiceControl {
  const { host, store, reporter } = options;
  return {
    async minimize() {
      await logControl(store, 'minimize', null, options.now);
      await minimizeApp(host);
    },
    verifyManager: options.verifyManager,
    async run(action, managerId, pin) {
      await logControl(store, action, managerId, options.now);
      await reporter?.report(action, managerId, pin);
      const { queue } = options;
      if (queue) {
        await queue.flush();
        if (queue.pending > 0) throw new Error(QUEUE_NOT_SAVED);
      }
      await (action === 'restart' ? restartApp(host) : exitApp(host));
    },
  };
}
