// The event log: pushes judged and stored once, pulls in sequence with
// cursor and pages.
import { createHash } from 'node:crypto';
import { CONTROL_EVENT, judgeControl, recordControlReport, storedControlPayload } from './control.mjs';
import { HubError, invalid, forbidden } from './errors.mjs';
import { judgeEventApproval, storedOrderPayload } from './eventApproval.mjs';
import { fiscalQueueAfter, withFiscalNote } from './fiscal.mjs';
import { isOrderEvent } from './orders.mjs';
import { judgeAfterClosing, refusalOf, rememberRefusal, storedNotices } from './outcomes.mjs';
import { checkStream, cursorAhead } from './reference.mjs';

export const BATCH_MAX = 500;
export const PAGE_MAX = 1000;
export const IDEMPOTENCY_KEEP = 1000;
const ISO_MS = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;
// Events a device may send without a staff session.
const DEVICE_EVENTS = new Set([CONTROL_EVENT]);

const clockSkew = () => new HubError(409, 'CLOCK_SKEW', 'qurilma soati server soatidan juda farq qiladi');

/** Refuses a request whose measured clock offset exceeds the tolerated skew. */
export function checkClockOffset(hub, header) {
  if (header === undefined) return;
  const offset = Number(header);
  if (typeof header !== 'string' || header.trim() === '' || !Number.isFinite(offset))
    throw invalid('X-Clock-Offset son boʻlishi kerak');
  if (Math.abs(offset) > hub.maxClockSkewMs) throw clockSkew();
}

// What is wrong with an envelope, or null. The aggregate types are the core's.
function envelopeProblem(e, aggregateTypes) {
  if (!e || typeof e !== 'object' || Array.isArray(e)) return 'event obyekt boʻlishi kerak';
  for (const key of ['id', 'type', 'aggregate_type', 'aggregate_id', 'occurred_at', 'idempotency_key']) {
    if (typeof e[key] !== 'string' || e[key] === '') return `${key} kerak`;
  }
  if (!aggregateTypes.has(e.aggregate_type)) return 'aggregate_type notoʻgʻri';
  if (!ISO_MS.test(e.occurred_at) || Number.isNaN(Date.parse(e.occurred_at)))
    return 'occurred_at ISO vaqt boʻlishi kerak';
  if (!e.payload || typeof e.payload !== 'object' || Array.isArray(e.payload)) return 'payload obyekt boʻlishi kerak';
  if (e.employee_id !== undefined && typeof e.employee_id !== 'string') return 'employee_id matn boʻlishi kerak';
  if (e.device_clock_offset !== undefined && !Number.isInteger(e.device_clock_offset))
    return 'device_clock_offset butun son boʻlishi kerak';
  return null;
}

const bodyDigest = (body) => createHash('sha256').update(JSON.stringify(body)).digest('hex');

/**
 * POST /sync/events. `caller` is the authenticated device and session;
 * `reject` is the switched-on rejection fault ({code, message}) or null.
 */
export function pushEvents(hub, caller, body, headers) {
  const { state } = hub;
  const now = hub.now();
  checkClockOffset(hub, headers['x-clock-offset']);
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw invalid('JSON obyekt kerak');
  if (typeof body.device_id !== 'string') throw invalid('device_id kerak', { field: 'device_id' });
  if (!Array.isArray(body.events)) throw invalid('events roʻyxat boʻlishi kerak', { field: 'events' });
  if (body.events.length > BATCH_MAX)
    throw invalid(`bir paketda koʻpi bilan ${BATCH_MAX} ta event`, { max: BATCH_MAX });
  if (body.device_id !== caller.device.id) throw forbidden('device_id boshqa qurilmaniki');

  const key = headers['x-idempotency-key'];
  if (key !== undefined && (typeof key !== 'string' || key.length > 100)) throw invalid('X-Idempotency-Key notoʻgʻri');
  const scope = `${caller.device.id}:${key}`;
  const digestOfBody = bodyDigest(body);
  if (key) {
    const seen = state.idempotency.find((r) => r.scope === scope);
    if (seen) {
      if (seen.bodyDigest !== digestOfBody)
        throw new HubError(422, 'VALIDATION_ERROR', 'X-Idempotency-Key boshqa soʻrovda ishlatilgan');
      return { ...seen.answer, server_time: new Date(now).toISOString() };
    }
  }

  const accepted = [];
  const rejected = [];
  const notices = [];
  const stored = [];
  const seenIds = new Set(state.events.map((e) => e.id));
  for (const e of body.events) {
    const problem = envelopeProblem(e, hub.aggregateTypes);
    if (problem) {
      rejected.push({ id: typeof e?.id === 'string' ? e.id : '', code: 'VALIDATION_ERROR', message: problem });
      continue;
    }
    if (seenIds.has(e.id)) {
      accepted.push(e.id); // already stored: a repeated delivery is accepted again, never stored twice
      notices.push(...storedNotices(state, e.id)); // and the device hears again what the first answer told
      continue;
    }
    const earlier = refusalOf(state, e.id);
    if (earlier) {
      rejected.push({ id: e.id, ...earlier }); // a refused refund or reopen keeps its first answer
      continue;
    }
    let record = null;
    let refusal;
    try {
      refusal = judge(hub, caller, e);
      const approval =
        refusal || !isOrderEvent(e) ? {} : judgeEventApproval(hub, caller, e, hub.book.orderIdOf(e), now);
      refusal ??= approval.refusal;
      if (!refusal) record = storeEvent(hub, caller, e, now, notices, approval.grant);
    } catch (error) {
      refusal = coreRefusal(error);
    }
    if (refusal) {
      rememberRefusal(state, e, refusal);
      rejected.push({ id: e.id, ...refusal });
      continue;
    }
    seenIds.add(e.id);
    stored.push(record);
    accepted.push(e.id);
  }
  const answer = { accepted, rejected, notices, server_seq: state.seq, server_time: new Date(now).toISOString() };
  if (key) {
    state.idempotency.push({ scope, bodyDigest: digestOfBody, answer });
    if (state.idempotency.length > IDEMPOTENCY_KEEP)
      state.idempotency.splice(0, state.idempotency.length - IDEMPOTENCY_KEEP);
  }
  if (stored.length > 0) hub.realtime?.eventsStored(stored);
  return answer;
}

// A rule of the core that refuses an event's content rejects that event, never the batch.
function coreRefusal(error) {
  if (error?.name !== 'CoreError') throw error;
  return { code: 'VALIDATION_ERROR', message: error.message };
}

// Rejects or passes one well-formed event.
function judge(hub, caller, e) {
  const fault = hub.faults.rejection();
  if (fault) return fault;
  if (!caller.session && !DEVICE_EVENTS.has(e.type)) {
    return { code: 'SESSION_REQUIRED', message: 'xodim seansi kerak' };
  }
  if (e.employee_id !== undefined && !hub.state.staff.some((s) => s.id === e.employee_id)) {
    return { code: 'VALIDATION_ERROR', message: 'xodim topilmadi' };
  }
  if (e.type === CONTROL_EVENT) return judgeControl(caller, e);
  if (!isOrderEvent(e)) return null;
  return hub.book.judge(e, hub.book.orderIdOf(e)) ?? judgeAfterClosing(hub, e);
}

// A number already used by another open order gets a suffix; the device is told.
function uniqueOrderNumber(hub, e, notices) {
  const wanted = e.payload.order_number;
  if (typeof wanted !== 'string') return e.payload;
  const taken = new Set(Object.values(hub.book.orders).map((o) => o.orderNumber));
  if (!taken.has(wanted)) return e.payload;
  let n = 2;
  while (taken.has(`${wanted}-${n}`)) n++;
  const number = `${wanted}-${n}`;
  notices.push({ id: e.id, code: 'ORDER_NUMBER_CHANGED', details: { order_id: e.aggregate_id, order_number: number } });
  return { ...e.payload, order_number: number };
}

// `grant`: the approval token the event spends, once it is stored.
function storeEvent(hub, caller, e, now, notices, grant) {
  const { state, book } = hub;
  const orderId = isOrderEvent(e) ? book.orderIdOf(e) : null;
  const notice = [];
  const received =
    e.type === 'order.created'
      ? uniqueOrderNumber(hub, e, notice)
      : e.type === CONTROL_EVENT
        ? storedControlPayload(e.payload)
        : e.payload;
  const payload = isOrderEvent(e) ? storedOrderPayload(received, grant) : received;
  if (e.type === 'check.closed') {
    const lineIds = book.pendingLineIds(orderId, e.aggregate_id);
    if (lineIds.length) notice.push({ id: e.id, code: 'PENDING_LINES_FIRED', details: { line_ids: lineIds } });
  }
  /** @type {Record<string, any>} */
  const record = {
    seq: state.seq + 1,
    id: e.id,
    type: e.type,
    aggregate_type: e.aggregate_type,
    aggregate_id: e.aggregate_id,
    // The device's time stands only when the device says how far its clock was off.
    occurred_at: e.device_clock_offset !== undefined ? e.occurred_at : new Date(now).toISOString(),
    payload,
    idempotency_key: e.idempotency_key,
    ...(e.employee_id !== undefined ? { employee_id: e.employee_id } : {}),
    ...(e.device_clock_offset !== undefined ? { device_clock_offset: e.device_clock_offset } : {}),
    device_id: caller.device.id,
    order_id: orderId,
    received_at: new Date(now).toISOString(),
  };
  const before = orderId ? book.orders[orderId] : undefined;
  const effects = withFiscalNote(state, book.apply(record, orderId)); // first: a refusal of the core leaves nothing stored
  if (grant) grant.used = true;
  notice.push(
    ...effects.map((n) => ({ id: e.id, ...n })),
    ...hub.faults.takeNotices().map((n) => ({ id: e.id, ...n })),
  );
  if (notice.length) record.notices = notice;
  state.seq = record.seq;
  state.events.push(record);
  notices.push(...notice);
  fiscalQueueAfter(hub, record);
  if (e.type === CONTROL_EVENT) recordControlReport(hub, record, e.payload.authorization_token, now);
  planKitchen(hub, record, before, orderId ? book.orders[orderId] : undefined);
  return record;
}

// The kitchen's tickets of a stored event. The event stands even when its
// tickets cannot be planned; the reason goes to the log.
function planKitchen(hub, record, before, after) {
  try {
    hub.printing.ticketsPlanned(hub.kitchen.eventAccepted(record, before, after));
  } catch (error) {
    if (error?.name !== 'CoreError') throw error;
    hub.log(`oshxona cheklari tuzilmadi (${record.type} ${record.id}): ${error.message}`);
  }
}

/** A stored event as devices pull it. */
export function serverEvent(r) {
  const { received_at: _received, notices: _notices, ...event } = r;
  if (r.type === 'order.created' && typeof r.payload.order_number === 'string')
    event.order_number = r.payload.order_number;
  return event;
}

/**
 * A whole-number query parameter within [min, max]; `fallback` when it is absent (else it is required).
 * @param {string | null} value
 * @param {string} name
 * @param {{min?: number, max?: number, fallback?: number}} [range]
 */
function intParam(value, name, { min = 0, max = Number.MAX_SAFE_INTEGER, fallback } = {}) {
  if (value === null || value === undefined) {
    if (fallback !== undefined) return fallback;
    throw invalid(`${name} kerak`, { field: name });
  }
  if (!/^[0-9]+$/.test(value) || Number(value) < min || Number(value) > max)
    throw invalid(`${name} notoʻgʻri`, { field: name });
  return Number(value);
}

/** GET /sync/events?since_seq&limit&aggregate_types&stream_id */
export function pullEvents(hub, query) {
  const { state } = hub;
  const since = intParam(query.get('since_seq'), 'since_seq');
  const limit = intParam(query.get('limit'), 'limit', { min: 1, max: PAGE_MAX, fallback: PAGE_MAX });
  const typesText = query.get('aggregate_types');
  const types = typesText
    ? new Set(
        typesText
          .split(',')
          .map((t) => t.trim())
          .filter(Boolean),
      )
    : null;
  if (types && [...types].some((t) => !hub.aggregateTypes.has(t))) throw invalid('aggregate_types notoʻgʻri');
  checkStream(state, query.get('stream_id'));
  if (since > state.seq) throw cursorAhead();

  const events = [];
  let nextSeq = since;
  let hasMore = false;
  for (const r of state.events) {
    if (r.seq <= since) continue;
    if (types && !types.has(r.aggregate_type)) {
      nextSeq = r.seq; // skipped kinds still move the cursor
      continue;
    }
    if (events.length === limit) {
      hasMore = true;
      break;
    }
    events.push(serverEvent(r));
    nextSeq = r.seq;
  }
  if (!hasMore) nextSeq = Math.max(nextSeq, state.seq);
  return { events, next_seq: nextSeq, has_more: hasMore, server_time: new Date(hub.now()).toISOString() };
}
