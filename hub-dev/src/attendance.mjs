// Clocking in and out from a terminal, the fallback of the turnstile: the
// employee comes from the session (nobody punches for someone else), the
// time is the one the punch was pressed at, in hub time, up to 48 hours
// late, and a punch id sent again answers the record it made.
import { levelOf } from './approvals.mjs';
import { requireStaff } from './auth.mjs';
import { HubError, forbidden, invalid } from './errors.mjs';
import { route } from './http.mjs';

export const PUNCH_LATE_MAX_MS = 48 * 3_600_000;
const DAY_MS = 86_400_000;
const DATE = /^\d{4}-\d{2}-\d{2}$/;
// Who sees everyone's records.
const ALL_RECORDS = 'timepunch.edit';

const minutesBetween = (from, to) => Math.max(0, Math.floor((Date.parse(to) - Date.parse(from)) / 60_000));

function row(record, now) {
  const end = record.clock_out_at ?? new Date(now).toISOString();
  return { ...record, worked_minutes: minutesBetween(record.clock_in_at, end) };
}

function clock(hub, ctx) {
  const now = hub.now();
  const { employee } = requireStaff(hub.state, ctx.req, now);
  const body = ctx.body ?? {};
  const { id, action, occurred_at: occurredAt } = body;
  if (typeof id !== 'string' || id === '' || id.length > 64) throw invalid('id kerak', { field: 'id' });
  const punches = hub.state.punches;
  const again = punches.find((p) => p.punch_ids.includes(id));
  if (again) return { punch: row(again.record, now) };
  if (action !== 'in' && action !== 'out') throw invalid('action "in" yoki "out" boʻlishi kerak', { field: 'action' });
  const at = typeof occurredAt === 'string' ? Date.parse(occurredAt) : NaN;
  if (Number.isNaN(at)) throw invalid('occurred_at vaqt boʻlishi kerak', { field: 'occurred_at' });
  if (at > now + hub.maxClockSkewMs) throw invalid('occurred_at kelajakda', { field: 'occurred_at' });
  if (now - at > PUNCH_LATE_MAX_MS) throw new HubError(422, 'PUNCH_TOO_LATE', 'belgi 48 soatdan kechikdi');
  const open = punches.find((p) => p.record.employee_id === employee.id && p.record.clock_out_at === null);
  const time = new Date(at).toISOString();
  if (action === 'in') {
    if (open) throw new HubError(409, 'ALREADY_CLOCKED_IN', 'xodim allaqachon ishda');
    const record = { employee_id: employee.id, clock_in_at: time, clock_out_at: null };
    punches.push({ punch_ids: [id], record });
    hub.changed();
    return { punch: row(record, now) };
  }
  if (!open) throw new HubError(409, 'NOT_CLOCKED_IN', 'xodim ishga kelgani belgilanmagan');
  if (at < Date.parse(open.record.clock_in_at)) throw invalid('ketish kelishdan oldin', { field: 'occurred_at' });
  open.record.clock_out_at = time;
  open.punch_ids.push(id);
  hub.changed();
  return { punch: row(open.record, now) };
}

function list(hub, ctx) {
  const now = hub.now();
  const { employee } = requireStaff(hub.state, ctx.req, now);
  const from = ctx.query.get('from');
  const to = ctx.query.get('to');
  if (!from || !to || !DATE.test(from) || !DATE.test(to)) throw invalid('from va to YYYY-MM-DD boʻlishi kerak');
  const asked = ctx.query.get('employee_id');
  const seesAll = levelOf(hub, employee, ALL_RECORDS) === 'allow';
  if (asked !== null && asked !== employee.id && !seesAll) throw forbidden('boshqa xodimning belgilari');
  const who = asked ?? (seesAll ? null : employee.id);
  const start = Date.parse(`${from}T00:00:00Z`);
  const end = Date.parse(`${to}T00:00:00Z`) + DAY_MS;
  const punches = hub.state.punches
    .map((p) => p.record)
    .filter((r) => (who === null || r.employee_id === who) && Date.parse(r.clock_in_at) >= start)
    .filter((r) => Date.parse(r.clock_in_at) < end)
    .map((r) => row(r, now));
  return { punches };
}

export function attendanceRoutes(hub) {
  return [
    route('POST', '/attendance/clock', (ctx) => clock(hub, ctx)),
    route('GET', '/attendance', (ctx) => list(hub, ctx)),
  ];
}
