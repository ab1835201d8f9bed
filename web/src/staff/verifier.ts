// The device's PIN verifier: the staff list with PIN hashes and card
// verifiers, the tenant's PIN key, and the failure count and block shared by
// sign-in, manager approvals and adding a waiter. The rules are the core's;
// this class keeps their state and persists the lock.
import type { StaffRow } from '../device/snapshotRules';
import {
  checkCardRule,
  checkPinRule,
  restorePinLock,
  type PinClockReading,
  type PinLockState,
  type StaffFreshness,
  type VerifierState,
} from './pinRules';

export type PinCheck =
  | { ok: true; staff: StaffRow }
  | { ok: false; reason: 'wrong' | 'offline' | 'stale' }
  | { ok: false; reason: 'blocked'; until: number };

export interface VerifierClock {
  now(): number; // device ms
  monotonic(): number;
}

export interface Person {
  id: string;
  name: string;
  role: string;
  isServer?: boolean;
}

export interface PinVerifierOptions {
  pinKey: string | null;
  staff?: readonly StaffRow[];
  clock?: VerifierClock;
  // Writes the lock state; a failure leaves the in-memory state in force.
  persist: (lock: PinLockState) => Promise<void>;
}

const systemClock: VerifierClock = { now: () => Date.now(), monotonic: () => performance.now() };

export class PinVerifier {
  private staff: readonly StaffRow[];
  private pinKey: string | null;
  private lock: PinLockState = { failures: 0, blockedUntil: 0 };
  private freshness: StaffFreshness = { syncedAt: null, monotonicStamp: null };
  private stale = false;
  private readonly clock: VerifierClock;
  private serverNow: (() => number) | null = null;

  constructor(private readonly options: PinVerifierOptions) {
    this.pinKey = options.pinKey || null;
    this.staff = options.staff ?? [];
    this.clock = options.clock ?? systemClock;
  }

  check(pin: string): PinCheck {
    const answer = checkPinRule(this.state(), pin, this.reading());
    if (answer.persist) this.saveLock(answer.lock);
    this.lock = answer.lock;
    this.stale = answer.outcome === 'stale';
    switch (answer.outcome) {
      case 'ok':
        return { ok: true, staff: answer.staff as StaffRow };
      case 'blocked':
        return { ok: false, reason: 'blocked', until: answer.blockedUntil ?? this.lock.blockedUntil };
      default:
        return { ok: false, reason: answer.outcome };
    }
  }

  // A card digest (lower- or upper-case hex) → the employee, or null.
  checkCard(digest: string): StaffRow | null {
    const answer = checkCardRule(this.state(), digest, this.reading());
    this.stale = answer.stale;
    return answer.staff;
  }

  get canCheckLocally(): boolean {
    return this.pinKey !== null;
  }
  get hasOnlineOnlyStaff(): boolean {
    return this.staff.some((s) => !s.pinHash);
  }
  // The block end while a block runs, else null.
  get blockedUntil(): number | null {
    return this.lock.blockedUntil > this.clock.now() ? this.lock.blockedUntil : null;
  }
  // The last local refusal (PIN or card) was due to the cashier limit.
  get lastStale(): boolean {
    return this.stale;
  }
  get people(): Person[] {
    return this.staff.map(({ id, name, role, isServer }) =>
      isServer === undefined ? { id, name, role } : { id, name, role, isServer },
    );
  }
  byId(id: string): StaffRow | null {
    return this.staff.find((s) => s.id === id) ?? null;
  }

  setStaff(staff: readonly StaffRow[]): void {
    this.staff = staff;
  }
  setKey(pinKey: string | null): void {
    this.pinKey = pinKey || null;
  }
  // The stored lock state (JSON text, or null).
  restore(raw: string | null): void {
    let stored: unknown;
    try {
      stored = raw === null ? null : JSON.parse(raw);
    } catch {
      stored = null;
    }
    this.lock = restorePinLock(stored);
  }
  clearFailures(): void {
    if (this.lock.failures === 0) return;
    this.lock = { ...this.lock, failures: 0 };
    this.saveLock(this.lock);
  }
  // A staff update confirmed by the hub at `hubMs`.
  markSynced(hubMs: number): void {
    this.freshness = { syncedAt: hubMs, monotonicStamp: this.clock.monotonic() };
  }
  restoreSyncedAt(hubMs: number | null): void {
    if (hubMs !== null && Number.isFinite(hubMs)) this.freshness = { syncedAt: hubMs, monotonicStamp: null };
  }
  // Hub time: the device clock corrected by the measured offset.
  setServerClock(serverNow: () => number): void {
    this.serverNow = serverNow;
  }

  private state(): VerifierState {
    return { staff: this.staff, pinKey: this.pinKey, lock: this.lock, freshness: this.freshness };
  }

  private reading(): PinClockReading {
    const now = this.clock.now();
    return { now, hubNow: this.serverNow ? this.serverNow() : now, monotonicNow: this.clock.monotonic() };
  }

  private saveLock(lock: PinLockState): void {
    this.options.persist(lock).catch(() => {
      // the count and block still apply in memory for this session
    });
  }
}
