// The actions waiting for a manager's approval: taken while the hub could not
// be reached, neither applied nor queued, kept in the store under
// META_APPROVALS (the key is removed when the list is empty) so that a restart
// loses none of them. The events are kept without tokens.
import type { PosEvent } from '../core/events';
import { META_APPROVALS, type Store } from '../store/store';

export interface PendingItem {
  id: string;
  permission: string;
  // The acting, signed-in person.
  actorId: string;
  // What the banner and the prompt show: the place and the action.
  label: string;
  orderId?: string;
  events: PosEvent[];
  // Which events get a token, one each.
  tokenIndexes: number[];
  createdAt: number;
}

type Listener = (items: readonly PendingItem[]) => void;

const isItem = (x: unknown): x is PendingItem => {
  const i = x as PendingItem;
  return (
    typeof i === 'object' &&
    i !== null &&
    typeof i.id === 'string' &&
    typeof i.permission === 'string' &&
    typeof i.actorId === 'string' &&
    typeof i.label === 'string' &&
    Array.isArray(i.events) &&
    Array.isArray(i.tokenIndexes) &&
    i.tokenIndexes.every((k) => Number.isInteger(k) && k >= 0 && k < i.events.length) &&
    typeof i.createdAt === 'number'
  );
};

function readList(raw: string | null): unknown[] {
  if (raw === null) return [];
  try {
    const parsed: unknown = JSON.parse(raw);
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

export class PendingApprovals {
  private list: readonly PendingItem[] = [];
  private loading: Promise<void> | null = null;
  private readonly listeners = new Set<Listener>();

  constructor(private readonly store: Store) {}

  get items(): readonly PendingItem[] {
    return this.list;
  }

  // Reads the stored list once; entries that cannot be read are left out.
  // Later calls wait for that same reading, so that an item added meanwhile
  // is never replaced by a stale read.
  load(): Promise<void> {
    this.loading ??= this.store.getMeta(META_APPROVALS).then((raw) => this.set(readList(raw).filter(isItem)));
    return this.loading;
  }

  // Written before it is shown: an item the store did not take is reported to the caller.
  async add(item: PendingItem): Promise<void> {
    const next = [...this.list, item];
    await this.write(next);
    this.set(next);
  }

  async remove(id: string): Promise<void> {
    const next = this.list.filter((i) => i.id !== id);
    if (next.length === this.list.length) return;
    await this.write(next);
    this.set(next);
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private write(items: readonly PendingItem[]): Promise<void> {
    return this.store.setMeta(META_APPROVALS, items.length ? JSON.stringify(items) : null);
  }

  private set(items: readonly PendingItem[]): void {
    this.list = items;
    for (const listener of [...this.listeners]) listener(items);
  }
}
