// What the sign-in screen does, apart from drawing it: the waiting screen and
// its wake-up, the keypad (a PIN is submitted at its fourth digit and never
// kept), the refusal and closed states, the clock, and the return to the
// waiting screen after a quiet spell. The screen redraws on every change.
import { isPinKeyEvent, PinKeyboard } from './pinKeyboard';
import { PinEntry } from './pinEntry';

// Awake without a key press or a new error for this long: back to waiting.
export const PIN_AWAKE_MS = 30_000;
export const SIGN_IN_CLOCK_MS = 15_000;

export type SignInRefusal = 'wrong' | 'blocked' | 'stale' | 'offline';

// A verify function answers the employee id (or null), or the outcome of a
// linked device's check; it may answer later.
export type SignInAnswer =
  string | null | { ok: true; employeeId: string } | { ok: false; reason: SignInRefusal; until?: number };

export type Refusal = { reason: SignInRefusal; until?: number } | null;

export interface SignInFlowOptions {
  verify: (pin: string) => SignInAnswer | Promise<SignInAnswer>;
  onSignedIn: (employeeId: string) => void;
  // After a successful check: the background hub session for the same PIN.
  onLogin?: (employeeId: string, pin: string) => void;
  // A glossary key while sign-in is closed (asked on every key press).
  closedReason?: () => string | null;
  // Idle-lock settings are given: start on the waiting screen.
  waiting: boolean;
  now?: () => number;
  onChange: () => void;
}

function outcomeOf(answer: SignInAnswer): { employeeId: string } | { refusal: NonNullable<Refusal> } {
  if (typeof answer === 'string') return { employeeId: answer };
  if (answer === null) return { refusal: { reason: 'wrong' } };
  if (answer.ok) return { employeeId: answer.employeeId };
  return { refusal: { reason: answer.reason, until: answer.until } };
}

// Hours and minutes of the local time, two digits each.
export function clockText(at: Date): string {
  return `${String(at.getHours()).padStart(2, '0')}:${String(at.getMinutes()).padStart(2, '0')}`;
}

// The local calendar day as "YYYY-MM-DD", for the long date.
export function localDay(at: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
}

export const isWakeKey = (key: string): boolean => key === 'Enter' || key === ' ' || key === 'Spacebar';

// The waiting screen's card lines as glossary keys: "Tap your card" when a
// reader is ready, then the card notice or the way to the keypad.
export function waitingLines(cardReady: boolean, cardNotice: string | null): { card: string | null; hint: string } {
  return {
    card: cardReady ? 'signInTapCard' : null,
    hint: cardNotice ?? (cardReady ? 'signInOrTapScreen' : 'signInTapScreen'),
  };
}

type KeyEventLike = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'altKey' | 'metaKey' | 'target'>;

export class SignInFlow {
  awake: boolean;
  digits = 0;
  refusal: Refusal = null;
  closed: string | null;
  clock: number;
  private readonly keypad = new PinEntry();
  private checking = false;
  private sleepTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly clockTimer: ReturnType<typeof setInterval>;
  private readonly keyboard = new PinKeyboard();
  private readonly now: () => number;

  constructor(private options: SignInFlowOptions) {
    this.now = options.now ?? Date.now;
    this.awake = !options.waiting;
    this.closed = options.closedReason?.() ?? null;
    this.clock = this.now();
    this.clockTimer = setInterval(() => {
      this.clock = this.now();
      this.options.onChange();
    }, SIGN_IN_CLOCK_MS);
  }

  // The screen gives the latest callbacks on every drawing.
  update(options: SignInFlowOptions): void {
    this.options = options;
  }

  dispose(): void {
    clearInterval(this.clockTimer);
    this.stopSleep();
  }

  // A tap on the waiting screen, or Enter or Space.
  wake(): void {
    if (!this.options.waiting) return;
    this.awake = true;
    this.armSleep();
    this.options.onChange();
  }

  // A key of the on-screen keypad: a digit or "⌫". "000" is not a key here.
  press(key: string): void {
    if (!this.awake) return;
    this.armSleep();
    const reason = this.options.closedReason?.() ?? null;
    this.closed = reason;
    if (reason !== null || this.checking) {
      this.keypad.clear();
      this.digits = 0;
      this.options.onChange();
      return;
    }
    if (!this.keypad.press(key)) return;
    this.refusal = null;
    const entered = this.keypad.take();
    if (entered !== null) void this.submit(entered);
    this.digits = this.keypad.digits;
    this.options.onChange();
  }

  // A physical key at `at` (ms, monotonic). Digits and Backspace reach the
  // keypad once awake; a card reader's burst never does. Enter and Space wake.
  physicalKey(e: KeyEventLike, at: number): void {
    if (!isPinKeyEvent(e)) return;
    if (!this.awake) {
      if (isWakeKey(e.key)) this.wake();
      return;
    }
    for (const k of this.keyboard.key(e.key, at)) this.press(k.kind === 'digit' ? k.digit : '⌫');
  }

  private async submit(entered: string): Promise<void> {
    this.checking = true;
    let outcome: ReturnType<typeof outcomeOf>;
    try {
      outcome = outcomeOf(await this.options.verify(entered));
    } catch {
      outcome = { refusal: { reason: 'wrong' } }; // a failing check is a rejected PIN
    } finally {
      this.checking = false;
    }
    if ('employeeId' in outcome) {
      this.stopSleep();
      this.options.onLogin?.(outcome.employeeId, entered);
      this.options.onSignedIn(outcome.employeeId);
      return;
    }
    this.refusal = outcome.refusal;
    // A new error counts as activity: the person reads it.
    if (this.awake && this.options.waiting) this.armSleep();
    this.options.onChange();
  }

  private armSleep(): void {
    if (!this.options.waiting) return;
    this.stopSleep();
    this.sleepTimer = setTimeout(() => this.sleep(), PIN_AWAKE_MS);
  }

  private stopSleep(): void {
    if (this.sleepTimer !== null) clearTimeout(this.sleepTimer);
    this.sleepTimer = null;
  }

  private sleep(): void {
    this.sleepTimer = null;
    this.keypad.clear();
    this.digits = 0;
    this.refusal = null;
    this.awake = false;
    this.options.onChange();
  }
}
