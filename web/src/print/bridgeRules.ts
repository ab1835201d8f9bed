// The print bridge's rules: which printer a job goes to, how long to wait
// after a failed poll, and the bounded memory of written jobs.
import { type StuckJob, stuckJobsOf } from './stuckRules';

export type BridgeRole = 'primary' | 'backup' | null;

export type BridgeState =
  | { kind: 'off' }
  | { kind: 'starting' }
  | { kind: 'active'; role: BridgeRole }
  | { kind: 'not-bridge' }
  | { kind: 'unreachable' };

export const TICK_MS = 2_000;
export const NOT_BRIDGE_WAIT_MS = 30_000;
export const UNREACHABLE_WAIT_MS = 4_000;
export const COOL_DOWN_MS = 10_000;
export const WRITTEN_KEPT = 500;

// One printer: its address when both parts are known, else its id.
export const printerKey = (job: Pick<StuckJob, 'host' | 'port' | 'printer'>): string =>
  job.host && job.port ? `${job.host}:${job.port}` : `id:${job.printer.id}`;

// The jobs per printer, each list in the hub's order.
export function groupByPrinter(jobs: readonly StuckJob[]): Map<string, StuckJob[]> {
  const groups = new Map<string, StuckJob[]>();
  for (const job of jobs) {
    const key = printerKey(job);
    const list = groups.get(key);
    if (list) list.push(job);
    else groups.set(key, [job]);
  }
  return groups;
}

// A failed poll: a device without the bridge permission asks again in 30 s,
// anything else in 4 s.
export function pollFailure(status: number): { state: BridgeState; waitMs: number } {
  return status === 403
    ? { state: { kind: 'not-bridge' }, waitMs: NOT_BRIDGE_WAIT_MS }
    : { state: { kind: 'unreachable' }, waitMs: UNREACHABLE_WAIT_MS };
}

export function pendingOf(raw: unknown): { role: BridgeRole; jobs: StuckJob[] } {
  const role = (raw as { role?: unknown } | null)?.role;
  return { role: role === 'primary' || role === 'backup' ? role : null, jobs: stuckJobsOf(raw) };
}

// The newest ids last; at most WRITTEN_KEPT.
export function withWritten(ids: readonly string[], id: string): string[] {
  return [...ids.filter((x) => x !== id), id].slice(-WRITTEN_KEPT);
}

export function writtenOf(raw: string | null): string[] {
  if (raw === null) return [];
  try {
    const list: unknown = JSON.parse(raw);
    return Array.isArray(list) ? list.filter((x): x is string => typeof x === 'string').slice(-WRITTEN_KEPT) : [];
  } catch {
    return [];
  }
}

// The job ids this device printed itself and has not yet reported to the hub.
export function locallyPendingIds(raw: string | null): Set<string> {
  if (raw === null) return new Set();
  try {
    const list: unknown = JSON.parse(raw);
    if (!Array.isArray(list)) return new Set();
    return new Set(
      list.map((e) => (e as { jobId?: unknown } | null)?.jobId).filter((id): id is string => typeof id === 'string'),
    );
  } catch {
    return new Set();
  }
}
