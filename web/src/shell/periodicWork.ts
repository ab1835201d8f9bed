// The shell's periodic work in one table: how often, and when it is due at all.
// Each job reads the shell's current situation at its tick, never a copy taken
// when the timers started.
import { IDLE_CHECK_MS } from './idleLock';

export type PeriodicJob = 'fireCourses' | 'approvalCountdown' | 'idleLock' | 'printRelay' | 'clock' | 'inbox';

export interface ShellSituation {
  signedIn: boolean;
  mayCreateOrders: boolean; // otherwise the hub's worker fires the courses
  approvalWaiting: boolean;
  idleLockActive: boolean;
  hasRelayPort: boolean;
  hasInboxPort: boolean;
}

export interface PeriodicEntry {
  job: PeriodicJob;
  everyMs: number;
  when: (s: ShellSituation) => boolean;
}

export const PERIODIC_WORK: readonly PeriodicEntry[] = [
  { job: 'fireCourses', everyMs: 1_000, when: (s) => s.signedIn && s.mayCreateOrders },
  { job: 'approvalCountdown', everyMs: 1_000, when: (s) => s.approvalWaiting },
  { job: 'idleLock', everyMs: IDLE_CHECK_MS, when: (s) => s.idleLockActive },
  { job: 'printRelay', everyMs: 30_000, when: (s) => s.signedIn && s.hasRelayPort },
  { job: 'clock', everyMs: 60_000, when: () => true },
  { job: 'inbox', everyMs: 60_000, when: (s) => s.signedIn && s.hasInboxPort },
];

// Starts a timer for every job the shell has work for; the answer stops them all.
export function startPeriodicWork(
  work: Partial<Record<PeriodicJob, () => void>>,
  situation: () => ShellSituation,
): () => void {
  const timers = PERIODIC_WORK.flatMap(({ job, everyMs, when }) => {
    const run = work[job];
    if (!run) return [];
    return [setInterval(() => when(situation()) && run(), everyMs)];
  });
  return () => timers.forEach(clearInterval);
}
