// The attendance port: a punch is stored with its hub time before anything
// is sent, so it survives no connection, no session of its own, a reload or
// a restart; the hub link delivers what is left after every cycle. Each
// punch goes with its own person's session; the hub answers a repeated punch
// id with the record it already made.
import { latestPunch, type PunchRow } from '../core/clock';
import { describeCause } from '../hub/call';
import { type LogSink, noLog } from '../hub/logSink';
import type { StaffCalls } from '../hub/staffCalls';
import { META_ATTENDANCE, type Store } from '../store/store';
import { type PendingPunch, type PunchAction, keptPunches, pendingOf, punchWindow, retryPunch } from './punchRules';

export interface AttendancePort {
  // The person's latest record at the hub; null without a session, a
  // connection or a record.
  today(employeeId: string): Promise<PunchRow | null>;
  // Done once the punch is stored and one delivery was tried.
  punch(employeeId: string, action: PunchAction): Promise<void>;
  flush(): Promise<void>;
  pending(): Promise<PendingPunch[]>;
}

export interface AttendanceDeps {
  store: Pick<Store, 'getMeta' | 'setMeta'>;
  calls: StaffCalls;
  hubNow: () => number;
  newId: () => string;
  log?: LogSink;
}

export function attendancePort(deps: AttendanceDeps): AttendancePort {
  const log = deps.log ?? noLog;
  // Every change of the stored list runs after the previous one, reading it anew.
  let edits: Promise<unknown> = Promise.resolve();
  let running: Promise<void> | null = null;

  function edit(change: (list: PendingPunch[]) => PendingPunch[]): Promise<PendingPunch[]> {
    const next = edits.then(async () => {
      const list = keptPunches(change(pendingOf(await deps.store.getMeta(META_ATTENDANCE))), deps.hubNow());
      await deps.store.setMeta(META_ATTENDANCE, list.length === 0 ? null : JSON.stringify(list));
      return list;
    });
    edits = next.catch(() => {});
    return next;
  }

  // One try for each punch; the delivered and the hopeless ones leave the list,
  // punches pressed meanwhile stay.
  async function flushOnce(): Promise<void> {
    const batch = await edit((list) => list);
    const done = new Set<string>();
    for (const p of batch) {
      const session = await deps.calls.sessionFor(p.employeeId).catch(() => null);
      if (!session) continue; // kept until the person has a session again
      try {
        await deps.calls.call('/attendance/clock', {
          method: 'POST',
          auth: { staff: session },
          body: { id: p.id, action: p.action, occurred_at: p.occurredAt },
        });
        done.add(p.id);
      } catch (error) {
        if (retryPunch(error)) continue;
        log('warn', `davomat belgisi qabul qilinmadi va tashlab yuborildi: ${describeCause(error)}`);
        done.add(p.id);
      }
    }
    if (done.size > 0) await edit((list) => list.filter((p) => !done.has(p.id)));
  }

  const port: AttendancePort = {
    flush() {
      running ??= flushOnce()
        .catch((error: unknown) => log('error', `davomat belgilari yuborilmadi: ${describeCause(error)}`))
        .finally(() => (running = null));
      return running;
    },
    async punch(employeeId, action) {
      const punch = { id: deps.newId(), employeeId, action, occurredAt: new Date(deps.hubNow()).toISOString() };
      await edit((list) => [...list, punch]);
      await port.flush();
    },
    pending: async () => keptPunches(pendingOf(await deps.store.getMeta(META_ATTENDANCE)), deps.hubNow()),
    async today(employeeId) {
      const session = await deps.calls.sessionFor(employeeId).catch(() => null);
      if (!session) return null;
      const { from, to } = punchWindow(deps.hubNow());
      const query = `from=${from}&to=${to}&employee_id=${encodeURIComponent(employeeId)}`;
      try {
        const answer = await deps.calls.call<{ punches?: unknown }>(`/attendance?${query}`, {
          auth: { staff: session },
        });
        const rows = Array.isArray(answer?.punches) ? (answer.punches as PunchRow[]) : [];
        return latestPunch(rows.filter(isRow), employeeId);
      } catch {
        return null;
      }
    },
  };
  return port;
}

const isRow = (r: unknown): r is PunchRow =>
  typeof r === 'object' &&
  r !== null &&
  typeof (r as PunchRow).employee_id === 'string' &&
  typeof (r as PunchRow).clock_in_at === 'string' &&
  ((r as PunchRow).clock_out_at === null || typeof (r as PunchRow).clock_out_at === 'string');
