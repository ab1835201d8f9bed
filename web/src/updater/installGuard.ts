// Before the program goes away for an update: the event queue's memory window
// may hold events not yet in the store, so it is written out first; actions
// waiting for an approval are settled by people, so they block the update.
import { PendingApprovals } from '../approvals/pendingApprovals';
import type { Store } from '../store/store';
import type { InstallGuard } from './updater';

export interface GuardedWork {
  queue: { flush(): Promise<void>; readonly pending: number };
  approvalsWaiting(): Promise<number>;
}

export function installGuard(work: GuardedWork): InstallGuard {
  return async () => {
    await work.queue.flush();
    if (work.queue.pending > 0) return 'unsaved';
    if ((await work.approvalsWaiting()) > 0) return 'approval';
    return null;
  };
}

// The actions waiting for an approval as the store holds them now.
export async function storedApprovals(store: Store): Promise<number> {
  const waiting = new PendingApprovals(store);
  await waiting.load();
  return waiting.items.length;
}
