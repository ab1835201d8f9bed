// The documents this terminal put on paper itself and the hub has not yet
// accepted. An entry leaves the list only when the hub accepted it: until
// then the hub could print the same document a second time, so nothing is
// ever dropped to make room. A refusal keeps the entry too, tried again on a
// slow schedule and shown, because a refusal the hub may lift (a device
// re-allowed, a session renewed) must not lose what is on paper.
import type { PrintSpec } from '../core/print';
import type { PrintKind } from './printers';

export interface PendingLocalPrint {
  jobId: string;
  printerId: string;
  kind: PrintKind;
  at: string; // ISO time of printing
  sourceRef?: string;
  spec: PrintSpec;
  pass?: boolean;
  key?: string;
  // The hub's last refusal (time and a safe text), when it refused.
  refusedAt?: string;
  refusal?: string;
}

// A list this long means the hub has not accepted anything for days: the
// terminal stops printing by itself (every such print is then shown as not
// printed) rather than forget what it printed.
export const PENDING_MAX = 2000;
// A refused entry is offered again after this long, not on every tick.
export const REFUSED_RETRY_MS = 10 * 60_000;

// The list with the entry added, or replacing the one with its job id; null
// when the list is full and the entry is new.
export function withEntry(list: readonly PendingLocalPrint[], entry: PendingLocalPrint): PendingLocalPrint[] | null {
  const at = list.findIndex((e) => e.jobId === entry.jobId);
  if (at >= 0) return list.map((e, i) => (i === at ? entry : e));
  return list.length >= PENDING_MAX ? null : [...list, entry];
}

export const keyOf = (entry: PendingLocalPrint): string =>
  entry.key ?? (entry.pass ? `pass:${entry.jobId}` : `kitchen:${entry.jobId}`);

// Whether the entry is offered to the hub now: at once, or after a refusal
// only once the slow schedule comes round.
export function dueNow(entry: PendingLocalPrint, now: number): boolean {
  if (!entry.refusedAt) return true;
  const at = Date.parse(entry.refusedAt);
  return !Number.isFinite(at) || now - at >= REFUSED_RETRY_MS;
}

// The body that tells the hub the document is already on paper.
export function reportBody(entry: PendingLocalPrint): Record<string, unknown> {
  return {
    id: entry.jobId,
    printer_id: entry.printerId,
    kind: entry.kind,
    render_spec: entry.spec,
    printed_locally: true,
    ...(entry.sourceRef ? { source_ref: entry.sourceRef } : {}),
    idempotency_key: keyOf(entry),
  };
}

export function parsePending(raw: string | null): PendingLocalPrint[] {
  if (raw === null) return [];
  try {
    const list: unknown = JSON.parse(raw);
    return Array.isArray(list)
      ? list.filter((e): e is PendingLocalPrint => typeof (e as PendingLocalPrint)?.jobId === 'string')
      : [];
  } catch {
    return [];
  }
}

// An empty list is stored as no value.
export const storedPending = (list: readonly PendingLocalPrint[]): string | null =>
  list.length ? JSON.stringify(list) : null;
