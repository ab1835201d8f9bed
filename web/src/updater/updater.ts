// The page's updater: checks the host's update facility in the background,
// offers a newer version in the shell's banner and installs it only when a
// cashier presses the button. Never runs on the tap path.
import type { LogSink } from '../hub/logSink';

export const CHECK_INTERVAL_MS = 6 * 60 * 60 * 1000;

// Why an installation did not happen: it failed, this program cannot replace
// itself (a system package), or the terminal still holds work that must be
// settled first.
export type UpdateFailure = 'failed' | 'packaged' | 'unsaved' | 'approval';

export type UpdateState =
  | { kind: 'none' }
  | { kind: 'available'; version: string }
  | { kind: 'installing'; version: string }
  | { kind: 'failed'; version: string; why: UpdateFailure };

export interface UpdateHandle {
  version: string;
  // Downloads, verifies and installs; rejects with the facility's failure text.
  downloadAndInstall(): Promise<void>;
}

export interface UpdaterDeps {
  // The facility's check: an update handle, or null when there is none.
  check(): Promise<UpdateHandle | null>;
  restart(): Promise<unknown>;
  appVersion(): Promise<string>;
  isNewer(remote: string, current: string): boolean;
  // The facility's failure text when the program cannot replace itself.
  packagedFailure: string;
  log: LogSink;
  describe(error: unknown): string;
}

// What must be true before the program may go away: everything queued is
// written and nothing waits for an approval. Null when ready.
export type InstallGuard = () => Promise<'unsaved' | 'approval' | null>;

export interface Updater {
  get(): UpdateState;
  subscribe(listener: (state: UpdateState) => void): () => void;
  check(): Promise<void>;
  install(): Promise<void>;
  dismissFailure(): void;
  // The terminal's work that must be settled before installing.
  guardWith(guard: InstallGuard | null): void;
}

const messageOf = (error: unknown): string => (error instanceof Error ? error.message : String(error));

export function createUpdater(deps: UpdaterDeps): Updater {
  let state: UpdateState = { kind: 'none' };
  let handle: UpdateHandle | null = null;
  let guard: InstallGuard | null = null;
  const listeners = new Set<(state: UpdateState) => void>();
  const set = (next: UpdateState) => {
    state = next;
    for (const listener of [...listeners]) listener(state);
  };

  return {
    get: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async check() {
      if (state.kind === 'installing') return;
      deps.log('info', 'updater: tekshiruv boshlandi');
      try {
        const found = await deps.check();
        if (!found) {
          deps.log('info', 'updater: yangilanish yoʻq');
          return;
        }
        let current: string | null = null;
        try {
          current = await deps.appVersion();
        } catch {
          // Unknown: the facility's decision stands.
        }
        if (current !== null && !deps.isNewer(found.version, current)) {
          deps.log('info', `updater: yangilanish yoʻq (manifest v${found.version}, hozirgi v${current})`);
          return;
        }
        // An installation that started meanwhile keeps its own handle.
        if ((state as UpdateState).kind === 'installing') return;
        handle = found;
        deps.log('info', `updater: topildi v${found.version}${current !== null ? ` (hozirgi v${current})` : ''}`);
        // A failed installation of this same version keeps its banner.
        if (!(state.kind === 'failed' && state.version === found.version)) {
          set({ kind: 'available', version: found.version });
        }
      } catch (error) {
        deps.log('warn', `updater: tekshiruv xatosi: ${deps.describe(error)}`);
      }
    },
    async install() {
      if (!handle || state.kind === 'installing') return;
      const chosen = handle;
      const { version } = chosen;
      set({ kind: 'installing', version });
      deps.log('info', `updater: oʻrnatish boshlandi v${version}`);
      try {
        const blocked = guard ? await guard() : null;
        if (blocked) {
          deps.log('warn', `updater: oʻrnatish toʻxtatildi v${version}: ${blocked}`);
          set({ kind: 'failed', version, why: blocked });
          return;
        }
        await chosen.downloadAndInstall();
        deps.log('info', `updater: oʻrnatildi v${version}, qayta ishga tushirilmoqda`);
        await deps.restart();
      } catch (error) {
        deps.log('error', `updater: oʻrnatish xatosi v${version}: ${deps.describe(error)}`);
        set({ kind: 'failed', version, why: messageOf(error) === deps.packagedFailure ? 'packaged' : 'failed' });
      }
    },
    dismissFailure() {
      if (state.kind === 'failed') set({ kind: 'available', version: state.version });
    },
    guardWith(next) {
      guard = next;
    },
  };
}

// Starts the schedule: one check at once, then one every CHECK_INTERVAL_MS.
export function startUpdater(updater: Pick<Updater, 'check'>, everyMs = CHECK_INTERVAL_MS): () => void {
  void updater.check();
  const timer = setInterval(() => void updater.check(), everyMs);
  return () => clearInterval(timer);
}
