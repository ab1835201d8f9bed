// Sign-in by card: the card verifiers of this device's staff first, then the
// hub. There is no attempt counter here: a card token has 128 random bits and
// the hub limits its own card checks. Only outcomes are logged, never digests.
import type { LogSink } from '../hub/logSink';
import type { CardCheck } from '../staff/session';

export type CardSignIn =
  { ok: true; employeeId: string; online: boolean } | { ok: false; notice: 'unknown' | 'offline' | 'locked' | 'noKey' };

export interface CardSignInDeps {
  // The local holder of the card, or null (also for a cashier past the offline limit).
  checkCard(digest: string): { id: string } | null;
  // The hub's check, which keeps the session it opens.
  checkCardOnline(digest: string): Promise<CardCheck>;
  log: LogSink;
}

export async function signInByCard(deps: CardSignInDeps, digest: string): Promise<CardSignIn> {
  const local = deps.checkCard(digest);
  if (local) return { ok: true, employeeId: local.id, online: false };
  const answer = await deps.checkCardOnline(digest);
  deps.log('info', `card: onlayn natija ${answer.ok ? 'ok' : answer.reason}`);
  if (answer.ok) return { ok: true, employeeId: answer.staff.id, online: true };
  return { ok: false, notice: answer.reason };
}

// The sign-in screen's notice for a refused card (a glossary key).
export function cardSignInNotice(notice: 'unknown' | 'offline' | 'locked' | 'noKey', stale: boolean): string {
  if (notice === 'offline') return stale ? 'staleCashier' : 'serverUnreachable';
  if (notice === 'locked') return 'cardRateLimited';
  return notice === 'noKey' ? 'cardNoKey' : 'cardUnknown';
}
