// Before the program goes away for an update: the event queue's memory window
// may hold events not yet in the store, so it is written out first; actions
// waiting for an approval are settled by people, so they block the update.
import type { InstallGuard } from './updater';

export interface GuardedWork {
  queue: { flush(): Promise<void>; readonly pending: number };
  approvalsWaiting(): number;
}

export function installGuard(work: GuardedWork): InstallGuard {
  return async () => {
    await work.queue.flush();
    if (work.queue.pending > 0) return 'unsaved';
    if (work.approvalsWaiting() > 0) return 'approval';
    return null;
  };
}
