// The fiscal queue. Receipts are printed on a separate fiscal register, so a
// closed check waits here as "manual_required" until a terminal sends the
// number printed on it; reopening a check withdraws its waiting row.
import { randomUUID } from 'node:crypto';
import { requireStaff } from './auth.mjs';
import { HubError, invalid, notFound } from './errors.mjs';
import { route } from './http.mjs';

const FISCAL_NUMBER = /^[0-9]{4,20}$/;
const STATUSES = new Set(['manual_required', 'done', 'cancelled']);

// The queue is kept with the hub's state (a state written before had none).
const rowsOf = (state) => (state.fiscalRows ??= []);

const waitingRow = (state, checkId) =>
  rowsOf(state).find((r) => r.check_id === checkId && r.status === 'manual_required');

/** Keeps the queue in step with a stored event: a closing enters it, a reopening leaves it. */
export function fiscalQueueAfter(hub, record) {
  const { state } = hub;
  if (record.type === 'check.closed' && !waitingRow(state, record.aggregate_id)) {
    rowsOf(state).push({
      id: randomUUID(),
      check_id: record.aggregate_id,
      order_id: record.order_id,
      status: 'manual_required',
      payable: record.payload.totals?.payable ?? null,
      fiscal_number: null,
      created_at: record.received_at,
      settled_at: null,
      settled_by: null,
    });
  }
  if (record.type === 'check.reopened') {
    const row = waitingRow(state, record.aggregate_id);
    if (row) row.status = 'cancelled';
  }
}

/** The number recorded for a check, or null. */
export function fiscalNumberOf(state, checkId) {
  const rows = rowsOf(state).filter((r) => r.check_id === checkId && r.status === 'done');
  return rows.length ? rows[rows.length - 1].fiscal_number : null;
}

/** A reopening's notice says whether the check had a fiscal number. */
export const withFiscalNote = (state, notices) =>
  notices.map((n) =>
    n.code === 'CHECK_REOPEN_DONE'
      ? { ...n, details: { ...n.details, fiscal_note: fiscalNumberOf(state, n.details.check_id) !== null } }
      : n,
  );

// POST /fiscal/{id}/manual {fiscal_number}: the same number again answers the row again.
function recordNumber(hub, ctx) {
  const { employee } = requireStaff(hub.state, ctx.req, hub.now());
  const number = ctx.body?.fiscal_number;
  if (typeof number !== 'string' || !FISCAL_NUMBER.test(number))
    throw new HubError(422, 'VALIDATION_ERROR', 'fiskal raqam 4–20 ta raqam boʻlishi kerak', {
      field: 'fiscal_number',
    });
  const row = rowsOf(hub.state).find((r) => r.id === ctx.params.id);
  if (!row) throw notFound('fiskal navbatda bunday yozuv yoʻq');
  if (row.status === 'done' && row.fiscal_number === number) return row;
  if (row.status !== 'manual_required')
    throw new HubError(409, 'INVALID_TRANSITION', 'bu yozuv allaqachon hal qilingan', { status: row.status });
  Object.assign(row, {
    status: 'done',
    fiscal_number: number,
    settled_at: new Date(hub.now()).toISOString(),
    settled_by: employee.id,
  });
  hub.changed();
  return row;
}

export function fiscalRoutes(hub) {
  return [
    route('GET', '/fiscal/queue', (ctx) => {
      requireStaff(hub.state, ctx.req, hub.now());
      const status = ctx.query.get('status');
      if (status !== null && !STATUSES.has(status)) throw invalid('status notoʻgʻri', { field: 'status' });
      return { rows: rowsOf(hub.state).filter((r) => status === null || r.status === status) };
    }),
    route('POST', '/fiscal/{id}/manual', (ctx) => recordNumber(hub, ctx)),
  ];
}

export const fiscalAdminRoutes = (hub) => [route('GET', '/__admin/fiscal', () => ({ rows: rowsOf(hub.state) }))];
