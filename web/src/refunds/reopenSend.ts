// A reopen goes straight to the hub's events endpoint, never through the
// queue. An answer that does not come (a time-out looks the same as no
// connection) leaves the outcome unknown: the same event, under the same id,
// is sent again to learn it, so that a check reopened at the hub is never
// taken for one that was not (its card warning would be lost). The attempt
// stays remembered for its check until the hub has answered, so a later tap
// asks about the same event too.
import type { PosEvent } from '../core/events';
import { ApiError, OfflineError } from '../hub/call';
import { REOPEN_DONE } from './reopenRules';

// Sends in a row while no answer comes.
export const REOPEN_TRIES = 3;

export type ReopenAnswer =
  | { kind: 'ok'; details: unknown }
  | { kind: 'refused'; code: string }
  | { kind: 'offline' }
  | { kind: 'session' }
  | { kind: 'other' };

// One POST of the events endpoint with a fresh idempotency key.
export type PostEvents = (body: { events: PosEvent[] }) => Promise<unknown>;

interface Answer {
  accepted?: unknown;
  rejected?: unknown;
  notices?: unknown;
}

const list = (v: unknown): Record<string, unknown>[] =>
  Array.isArray(v) ? v.filter((x): x is Record<string, unknown> => typeof x === 'object' && x !== null) : [];

// The hub's word on one event of a push answer.
export function reopenAnswerOf(answer: unknown, eventId: string): ReopenAnswer {
  const a = (answer ?? {}) as Answer;
  const refusal = list(a.rejected).find((r) => r.id === eventId);
  if (refusal) return { kind: 'refused', code: typeof refusal.code === 'string' ? refusal.code : '' };
  if (!Array.isArray(a.accepted) || !a.accepted.includes(eventId)) return { kind: 'other' };
  const notice = list(a.notices).find((n) => n.id === eventId && n.code === REOPEN_DONE);
  return { kind: 'ok', details: notice?.details ?? null };
}

export class ReopenSender {
  // The event of each check whose outcome is not known yet.
  private readonly unknown = new Map<string, PosEvent>();

  async send(event: PosEvent, post: PostEvents): Promise<ReopenAnswer> {
    const earlier = this.unknown.get(event.aggregate_id);
    // The new approval and reason, under the id the hub may already hold.
    const sent = earlier ? { ...event, id: earlier.id, idempotency_key: earlier.idempotency_key } : event;
    this.unknown.set(sent.aggregate_id, sent);
    for (let i = 0; i < REOPEN_TRIES; i++) {
      let answer: unknown;
      try {
        answer = await post({ events: [sent] });
      } catch (error) {
        if (error instanceof OfflineError) continue;
        this.unknown.delete(sent.aggregate_id);
        return error instanceof ApiError && error.status === 401 ? { kind: 'session' } : { kind: 'other' };
      }
      this.unknown.delete(sent.aggregate_id);
      return reopenAnswerOf(answer, sent.id);
    }
    return { kind: 'offline' };
  }
}
