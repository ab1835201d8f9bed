// Signs the terminal out after a quiet spell. Input only records its time; a
// separate check every 5 s decides, so the lock fires within 5 s of the deadline.
export const IDLE_DEFAULT_MINUTES = 3;
export const IDLE_CHECK_MS = 5_000;
export const IDLE_INPUT_EVENTS = ['pointerdown', 'keydown', 'touchstart', 'wheel', 'mousedown'] as const;

// Minutes from the tenant setting once it has arrived; 0 or less switches the lock off.
export function idleMinutes(setting: number | null | undefined): number {
  return setting === null || setting === undefined ? IDLE_DEFAULT_MINUTES : setting;
}

export interface IdleLockInputs {
  minutes: number;
  lastInputAt: number;
  now: number;
  signedIn: boolean;
  route: string;
}

// The lock watches only while someone works: never on the sign-in screen, and
// never on the payment screen, where a guest may be paying.
export function idleLockDue(s: IdleLockInputs): boolean {
  if (s.minutes <= 0 || !s.signedIn || s.route === 'pin' || s.route === 'payment') return false;
  return s.now - s.lastInputAt >= s.minutes * 60_000;
}
