// Clocking in and out from the terminal: the punches not yet delivered, what
// the screen shows from them and the hub's record, and which window of days
// to ask the hub about.
import { type PunchRow, type PunchState, punchState } from '../core/clock';
import { ApiError, worthRetrying } from '../hub/call';

export type PunchAction = 'in' | 'out';

// A punch not yet delivered; its time is hub time, taken when it was pressed.
export interface PendingPunch {
  id: string;
  employeeId: string;
  action: PunchAction;
  occurredAt: string;
  // The person's latest refresh token, so the punch can go once the hub is
  // back even after someone else signed in on this terminal.
  refreshToken?: string;
}

// The hub takes punches up to 48 hours late; older ones can never be delivered.
export const PUNCH_KEPT_MS = 48 * 3_600_000;
const DAY_MS = 86_400_000;

const isPending = (p: unknown): p is PendingPunch => {
  const r = p as Partial<PendingPunch> | null;
  return (
    typeof r === 'object' &&
    r !== null &&
    typeof r.id === 'string' &&
    typeof r.employeeId === 'string' &&
    (r.action === 'in' || r.action === 'out') &&
    typeof r.occurredAt === 'string' &&
    !Number.isNaN(Date.parse(r.occurredAt)) &&
    (r.refreshToken === undefined || typeof r.refreshToken === 'string')
  );
};

/** The stored list; anything unreadable counts as empty. */
export function pendingOf(raw: string | null): PendingPunch[] {
  if (raw === null) return [];
  try {
    const list: unknown = JSON.parse(raw);
    return Array.isArray(list) ? list.filter(isPending) : [];
  } catch {
    return [];
  }
}

/**
 * The punches still worth keeping at hub time `now`: every one younger than
 * the hub's 48 hours, however many a busy day makes.
 */
export const keptPunches = (list: readonly PendingPunch[], now: number): PendingPunch[] =>
  list.filter((p) => now - Date.parse(p.occurredAt) < PUNCH_KEPT_MS);

/** Whether a failed delivery is tried again: no answer, a busy or slow hub, or a session to renew. */
export function retryPunch(error: unknown): boolean {
  if (!(error instanceof ApiError)) return true; // no answer, or none that could be read
  return worthRetrying(error) || error.status === 408 || error.status === 429;
}

/** In or out: the person's last undelivered punch, else the hub's latest record. */
export function stateOf(pending: readonly PendingPunch[], employeeId: string, record: PunchRow | null): PunchState {
  const mine = pending.filter((p) => p.employeeId === employeeId);
  return mine.length > 0 ? mine[mine.length - 1].action : punchState(record);
}

const utcDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);

/** Three UTC days around hub time: the hub's business day starts in the early morning of its own zone. */
export const punchWindow = (hubNow: number): { from: string; to: string } => ({
  from: utcDate(hubNow - DAY_MS),
  to: utcDate(hubNow + DAY_MS),
});

/** Whole minutes from clocking in to out, or to now while in; null when a time does not parse. */
export function workedMinutes(record: PunchRow, now: number): number | null {
  const start = Date.parse(record.clock_in_at);
  const end = record.clock_out_at === null ? now : Date.parse(record.clock_out_at);
  if (Number.isNaN(start) || Number.isNaN(end)) return null;
  return Math.max(0, Math.floor((end - start) / 60_000));
}
