// The rules of an approval asked on the manager's phone: what each answer of
// the hub means for a waiting request, how long it may wait, and what the
// person is told when it ends without a token.
import { ApiError, OfflineError } from '../hub/call';

// Requests of one action that may wait at once (the hub keeps the same limit per device).
export const REMOTE_WAITING_MAX = 5;
// How long past its expiry a request is still looked at, so the last answer is not lost.
export const EXPIRY_GRACE_MS = 5_000;
// How often a waiting request is looked at when no realtime signal comes.
export const POLL_MS = 2_000;

export type RemoteStatus = 'pending' | 'approved' | 'rejected' | 'cancelled' | 'expired';

// A request as the hub shows it.
export interface RemoteView {
  id: string;
  status: RemoteStatus;
  reject_reason?: string | null;
  expires_at: string;
}

// Why a request ended without a token.
export type RemoteFailure = 'rejected' | 'expired' | 'cancelled' | 'failed' | 'not_needed' | 'too_many';

export type RemoteEnd = { failure: RemoteFailure; reason?: string };

// What to do after a look at the request.
export type RemoteStep = { next: 'claim' } | { next: 'wait' } | ({ next: 'end' } & RemoteEnd);

const end = (failure: RemoteFailure, reason?: string): RemoteStep =>
  reason ? { next: 'end', failure, reason } : { next: 'end', failure };

export function stepOfView(view: Pick<RemoteView, 'status' | 'reject_reason'>): RemoteStep {
  switch (view.status) {
    case 'approved':
      return { next: 'claim' };
    case 'pending':
      return { next: 'wait' };
    case 'rejected':
      return end('rejected', view.reject_reason ?? undefined);
    case 'expired':
      return end('expired');
    case 'cancelled':
      return end('cancelled');
    default:
      return end('failed');
  }
}

// A failed look: a short outage keeps the request waiting; a request the hub
// no longer knows (or a session it refuses) ends it.
export function stepOfLookFailure(error: unknown): RemoteStep {
  if (error instanceof ApiError) return error.status === 401 || error.status === 404 ? end('failed') : { next: 'wait' };
  return error instanceof OfflineError ? { next: 'wait' } : end('failed');
}

export function startFailureOf(error: unknown): RemoteFailure {
  const code = error instanceof ApiError ? error.code : '';
  return code === 'APPROVAL_NOT_REQUIRED' ? 'not_needed' : code === 'REQUEST_PENDING_LIMIT' ? 'too_many' : 'failed';
}

export const claimFailureOf = (error: unknown): RemoteFailure =>
  error instanceof ApiError && error.code === 'REQUEST_EXPIRED' ? 'expired' : 'failed';

// Whether the terminal stops waiting for the request.
export const timedOut = (expiresAt: number, now: number): boolean => now > expiresAt + EXPIRY_GRACE_MS;

// The time left as minutes:seconds, never below zero.
export function timeLeft(ms: number): string {
  const seconds = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

// What the dialog says when the request ended without a token: a glossary key
// and the manager's reason, or null when the person cancelled it.
export type RemoteMessage = { key: string; reason?: string } | null;

const MESSAGE_KEYS: Record<Exclude<RemoteFailure, 'cancelled'>, string> = {
  rejected: 'remoteRejected',
  expired: 'remoteExpired',
  failed: 'remoteFailed',
  not_needed: 'remoteNotNeeded',
  too_many: 'remoteTooMany',
};

export function messageOf(ended: RemoteEnd): RemoteMessage {
  if (ended.failure === 'cancelled') return null;
  const key = MESSAGE_KEYS[ended.failure];
  return ended.failure === 'rejected' && ended.reason ? { key, reason: ended.reason } : { key };
}

// Of several requests of one action, the failure that tells the most: the
// manager's decision first, then the clock, then anything else.
const WEIGHT: Record<RemoteFailure, number> = {
  rejected: 0,
  not_needed: 1,
  too_many: 2,
  expired: 3,
  failed: 4,
  cancelled: 5,
};

export const firstEnd = (ends: readonly RemoteEnd[]): RemoteEnd =>
  [...ends].sort((a, b) => WEIGHT[a.failure] - WEIGHT[b.failure])[0];
