// First outcomes of refunds and reopenings. A terminal whose answer timed out
// sends the same event again to learn what happened: a stored event answers
// its notices again, and a refused one its refusal, so a refund is never paid
// out twice and a reopened card payment's warning is not lost.
import { judgeRefund } from './refunds.mjs';
import { REOPEN_CODES, judgeReopen } from './reopen.mjs';

export const REFUSALS_KEEP = 1000;
const REMEMBERED_TYPES = new Set(['refund.issued', 'check.reopened']);
// The hub's own decisions on these events; approval and session refusals are
// not final (the terminal asks again with a new token or session).
const FINAL_CODES = new Set([
  ...REOPEN_CODES,
  'NOT_FOUND',
  'VALIDATION_ERROR',
  'LINE_NOT_REFUNDABLE',
  'REFUND_EXCEEDS_PAID',
]);

/** Judges refunds and reopenings, which need the hub's records of closed checks. */
export function judgeAfterClosing(hub, e) {
  if (e.type === 'refund.issued') return judgeRefund(hub.book, e);
  if (e.type !== 'check.reopened') return null;
  const forced = hub.reopenRefusal;
  hub.reopenRefusal = null;
  return judgeReopen(hub.book, e, hub.now(), forced);
}

/** The notices a stored event was accepted with. */
export const storedNotices = (state, id) => state.events.find((r) => r.id === id)?.notices ?? [];

// Kept with the hub's state (a state written before had none).
const refusalsOf = (state) => (state.refusals ??= []);

/** The refusal a refund or reopen with this id got before, or null. */
export function refusalOf(state, id) {
  const found = refusalsOf(state).find((r) => r.id === id);
  return found ? found.refusal : null;
}

export function rememberRefusal(state, e, refusal) {
  if (!REMEMBERED_TYPES.has(e.type) || !FINAL_CODES.has(refusal.code)) return;
  const refusals = refusalsOf(state);
  refusals.push({ id: e.id, refusal });
  if (refusals.length > REFUSALS_KEEP) refusals.splice(0, refusals.length - REFUSALS_KEEP);
}
