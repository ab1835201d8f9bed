// The fiscal receipt's number on its way to the hub. The receipt is printed
// on a separate fiscal register; the cashier types its number, and it waits
// in the store until the hub has it: tried at once and after every cycle of
// the hub link, with the session of the person who typed it. A check the hub
// has not listed yet is kept while this terminal still holds the check's
// closing unsent (the hub cannot know the check before it); no session, no
// network, 401 or a server error keep it for the next cycle.
import { ApiError, describeCause, worthRetrying } from '../hub/call';
import { type LogSink, noLog } from '../hub/logSink';
import type { StaffCalls } from '../hub/staffCalls';
import { META_FISCAL, type Store } from '../store/store';

export interface FiscalEntry {
  checkId: string;
  fiscalNumber: string;
  employeeId: string;
}

// A fiscal number has at least this many digits.
export const FISCAL_MIN_DIGITS = 4;
// The newest entries kept.
export const FISCAL_KEPT = 50;

export const digitsOnly = (text: string): string => text.replace(/\D/g, '');

// The list after a new number: a second number for the same check replaces
// the first; the newest 50 are kept.
export function withEntry(list: readonly FiscalEntry[], entry: FiscalEntry): FiscalEntry[] {
  return [...list.filter((e) => e.checkId !== entry.checkId), entry].slice(-FISCAL_KEPT);
}

export function entriesOf(stored: string | null): FiscalEntry[] {
  if (!stored) return [];
  try {
    const list: unknown = JSON.parse(stored);
    return Array.isArray(list) ? list.filter(isEntry) : [];
  } catch {
    return [];
  }
}

const isEntry = (e: unknown): e is FiscalEntry =>
  typeof e === 'object' &&
  e !== null &&
  typeof (e as FiscalEntry).checkId === 'string' &&
  typeof (e as FiscalEntry).fiscalNumber === 'string' &&
  typeof (e as FiscalEntry).employeeId === 'string';

// After a failed request: kept for the next cycle, or dropped for good.
export const keepAfter = (error: unknown): boolean =>
  !(error instanceof ApiError) || error.status === 401 || worthRetrying(error);

interface QueueRow {
  id: string;
  check_id: string;
}

export interface FiscalDeps {
  store: Pick<Store, 'getMeta' | 'setMeta'>;
  calls: StaffCalls;
  // Whether this terminal's queue still holds the closing of the check.
  closingUnsent: (checkId: string) => Promise<boolean>;
  log?: LogSink;
}

export interface FiscalDelivery {
  // Stores the number, then tries it at once.
  add(entry: FiscalEntry): Promise<void>;
  flush(): Promise<void>;
  pending(): Promise<FiscalEntry[]>;
}

export function fiscalDelivery(deps: FiscalDeps): FiscalDelivery {
  const log = deps.log ?? noLog;
  let edits: Promise<unknown> = Promise.resolve();
  let running: Promise<void> | null = null;

  // Every change of the stored list runs after the previous one, reading it anew.
  function edit(change: (list: FiscalEntry[]) => FiscalEntry[]): Promise<FiscalEntry[]> {
    const next = edits.then(async () => {
      const list = change(entriesOf(await deps.store.getMeta(META_FISCAL)));
      await deps.store.setMeta(META_FISCAL, list.length === 0 ? null : JSON.stringify(list));
      return list;
    });
    edits = next.catch(() => {});
    return next;
  }

  // True when the entry is settled (delivered, or hopeless).
  async function deliver(entry: FiscalEntry, session: string): Promise<boolean> {
    try {
      const queue = await deps.calls.call<{ rows?: QueueRow[] }>('/fiscal/queue?status=manual_required', {
        auth: { staff: session },
      });
      const row = (queue.rows ?? []).find((r) => r.check_id === entry.checkId);
      if (!row) return !(await deps.closingUnsent(entry.checkId));
      await deps.calls.call(`/fiscal/${encodeURIComponent(row.id)}/manual`, {
        method: 'POST',
        auth: { staff: session },
        body: { fiscal_number: entry.fiscalNumber },
      });
      return true;
    } catch (error) {
      if (keepAfter(error)) return false;
      log('warn', `fiskal raqam qabul qilinmadi va tashlab yuborildi: ${describeCause(error)}`);
      return true;
    }
  }

  async function flushOnce(): Promise<void> {
    const batch = await edit((list) => list);
    const done: FiscalEntry[] = [];
    for (const entry of batch) {
      const session = await deps.calls.sessionFor(entry.employeeId).catch(() => null);
      if (session && (await deliver(entry, session))) done.push(entry);
    }
    // A number typed again meanwhile is a new entry and stays.
    if (done.length > 0) await edit((list) => list.filter((e) => !done.some((d) => same(d, e))));
  }

  return {
    async add(entry) {
      await edit((list) => withEntry(list, entry));
      await running; // a delivery that read the list before this entry
      await this.flush();
    },
    flush() {
      running ??= flushOnce()
        .catch((error: unknown) => log('error', `fiskal raqamlar yuborilmadi: ${describeCause(error)}`))
        .finally(() => (running = null));
      return running;
    },
    async pending() {
      return edit((list) => list);
    },
  };
}

const same = (a: FiscalEntry, b: FiscalEntry) =>
  a.checkId === b.checkId && a.fiscalNumber === b.fiscalNumber && a.employeeId === b.employeeId;

// Whether the store's queue still holds the closing of the check (not yet
// acknowledged by the hub).
export async function closingQueued(store: Pick<Store, 'peekQueue' | 'queueSize'>, checkId: string): Promise<boolean> {
  const size = await store.queueSize();
  if (size === 0) return false;
  return (await store.peekQueue(size)).some((e) => e.type === 'check.closed' && e.aggregate_id === checkId);
}
