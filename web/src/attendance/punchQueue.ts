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
  // A person's new session: their waiting punches keep its refresh token.
  adopt(session: SessionTokens): Promise<void>;
}

export interface SessionTokens {
  employeeId: string;
  accessToken: string;
  refreshToken: string;
}

export interface AttendanceDeps {
  store: Pick<Store, 'getMeta' | 'setMeta'>;
  calls: StaffCalls;
  hubNow: () => number;
  newId: () => string;
  // The terminal's current session, whoever it belongs to.
  current: () => SessionTokens | null;
  // Renews a session that is not the terminal's current one: null when it
  // ended for good; throws when the hub cannot say now.
  renew: (refreshToken: string) => Promise<SessionTokens | null>;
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

  // The person's own session; for someone no longer signed in here, one
  // renewed from the refresh token their punch keeps (once per delivery).
  async function sessionOf(p: PendingPunch, renewed: Map<string, SessionTokens | null>): Promise<string | null> {
    const own = await deps.calls.sessionFor(p.employeeId).catch(() => null);
    if (own || !p.refreshToken || deps.current()?.employeeId === p.employeeId) return own;
    if (!renewed.has(p.employeeId)) {
      try {
        const next = await deps.renew(p.refreshToken);
        renewed.set(p.employeeId, next?.employeeId === p.employeeId ? next : null);
      } catch {
        return null; // the hub cannot say now: the token stays for the next try
      }
    }
    return renewed.get(p.employeeId)?.accessToken ?? null;
  }

  // One try for each punch; the delivered and the hopeless ones leave the list,
  // punches pressed meanwhile stay, and renewed sessions' refresh tokens are kept.
  async function flushOnce(): Promise<void> {
    const batch = await edit((list) => list);
    const done = new Set<string>();
    const renewed = new Map<string, SessionTokens | null>();
    for (const p of batch) {
      const session = await sessionOf(p, renewed);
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
    if (done.size > 0 || renewed.size > 0) {
      await edit((list) =>
        list
          .filter((p) => !done.has(p.id))
          .map((p) => (renewed.has(p.employeeId) ? tokenOf(p, renewed.get(p.employeeId)!) : p)),
      );
    }
  }

  const port: AttendancePort = {
    flush() {
      running ??= flushOnce()
        .catch((error: unknown) => log('error', `davomat belgilari yuborilmadi: ${describeCause(error)}`))
        .finally(() => (running = null));
      return running;
    },
    async punch(employeeId, action) {
      const current = deps.current();
      const punch = tokenOf(
        { id: deps.newId(), employeeId, action, occurredAt: new Date(deps.hubNow()).toISOString() },
        current?.employeeId === employeeId ? current : null,
      );
      await edit((list) => [...list, punch]);
      await port.flush();
    },
    async adopt(session) {
      await edit((list) => list.map((p) => (p.employeeId === session.employeeId ? tokenOf(p, session) : p)));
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

// The punch with this session's refresh token, or without any when the session ended.
function tokenOf(p: PendingPunch, session: SessionTokens | null): PendingPunch {
  const { refreshToken: _old, ...rest } = p;
  return session ? { ...rest, refreshToken: session.refreshToken } : rest;
}
