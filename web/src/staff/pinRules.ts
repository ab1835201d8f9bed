// The core's PIN, card and session rules as the page calls them. A PIN passes
// through here to the core and is never kept.
import { type PinLimits, coreConstants } from '../core/constants';
import { callCore } from '../core/core';
import type { StaffRow } from '../device/snapshotRules';

export type PinOutcome = 'ok' | 'wrong' | 'blocked' | 'offline' | 'stale';

export interface PinLockState {
  failures: number;
  blockedUntil: number;
}

export interface StaffFreshness {
  syncedAt: number | null; // hub ms of the last staff update
  monotonicStamp: number | null; // monotonic ms of it in this session
}

export interface VerifierState {
  staff: readonly StaffRow[];
  pinKey: string | null;
  lock: PinLockState;
  freshness: StaffFreshness;
}

export interface PinClockReading {
  now: number;
  hubNow: number;
  monotonicNow: number | null;
}

export interface PinCheckAnswer {
  outcome: PinOutcome;
  staff?: StaffRow;
  blockedUntil?: number;
  lock: PinLockState;
  persist: boolean;
}

export const pinLimits = (): PinLimits => coreConstants().pin;

export const pinHash = (pin: string, pinKey: string): string | null => callCore('pinHash', [pin, pinKey]);
export const cardVerifier = (digest: string): string => callCore('cardVerifier', [digest]);
export const restorePinLock = (stored: unknown): PinLockState => callCore('restorePinLock', [stored ?? null]);
export const checkPinRule = (state: VerifierState, pin: string, clock: PinClockReading): PinCheckAnswer =>
  callCore('checkPin', [state, pin, clock]);
export const checkCardRule = (
  state: VerifierState,
  digest: string,
  clock: PinClockReading,
): { staff: StaffRow | null; stale: boolean } => callCore('checkCard', [state, digest, clock]);

// One typing of a PIN, locally and at the hub.
export const hubOnly = (canCheckLocally: boolean, hasOnline: boolean): boolean =>
  callCore('hubOnly', [canCheckLocally, hasOnline]);
export const askHubAfter = (local: PinOutcome, hasOnline: boolean, hasOnlineOnlyStaff: boolean): boolean =>
  callCore('askHubAfter', [local, hasOnline, hasOnlineOnlyStaff]);
export const hubAnswerStands = (hub: PinOutcome): boolean => callCore('hubAnswerStands', [hub]);

// Why sign-in is closed (a glossary key), or null: the hub link's clock-skew
// block or a clock offset beyond the core's limit; else no way to check PINs.
export type SignInClosed = 'clockWrong' | 'signInNeedsConnection' | null;
export const signInClosed = (
  clockSkewBlocked: boolean,
  offsetMs: number | null,
  canCheckLocally: boolean,
  online: boolean,
): SignInClosed => callCore('signInClosed', [clockSkewBlocked, offsetMs, canCheckLocally, online]);

// A failed online check: `status` 0 when the hub could not be reached.
export const onlinePinRefusal = (status: number, code: string | null): { outcome: PinOutcome; revoked: boolean } =>
  callCore('onlinePinRefusal', [status, code]);
export type CardRefusal = 'unknown' | 'locked' | 'offline';
export const onlineCardRefusal = (status: number, code: string | null): { outcome: CardRefusal; revoked: boolean } =>
  callCore('onlineCardRefusal', [status, code]);

// ---- Staff sessions ----

export interface HelpState {
  enabled: boolean;
  default: boolean;
  mode: 'inherit' | 'on' | 'off';
}

export interface Session {
  employeeId: string;
  accessToken: string;
  refreshToken: string;
  expiresAt: number;
  help?: HelpState;
}

export const sessionFromAnswer = (answer: unknown, now: number): Session | null =>
  callCore('sessionFromAnswer', [answer ?? null, now]);
export const pushToken = (session: Session | null, now: number): { token: string | null; refresh: boolean } =>
  callCore('pushToken', [session, now]);
export const sessionTokenFor = (session: Session | null, employeeId: string, now: number): string | null =>
  callCore('sessionFor', [session, employeeId, now]);
export const refreshVerdict = (status: number, code: string | null): 'revoke' | 'clear' | 'keep' =>
  callCore('refreshVerdict', [status, code]);
export const signInFailure = (status: number, code: string | null): 'no-hub' | 'clock-skew' | 'revoked' | 'other' =>
  callCore('signInFailure', [status, code]);
