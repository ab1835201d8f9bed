// The sign-in keypad. A PIN is submitted at its fourth digit and never kept,
// logged or shown; a card reader's keystroke burst never reaches it.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import { isPinKeyEvent, PinKeyboard } from '../shell/pinKeyboard';

const PIN_LENGTH = 4;
const KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '', '0', '⌫'];

export type SignInRefusal = 'wrong' | 'blocked' | 'stale' | 'offline';

// A verify function answers the employee id (or null), or the outcome of a
// linked device's check; it may answer later.
export type SignInAnswer = string | null | { ok: true; employeeId: string } | { ok: false; reason: SignInRefusal; until?: number };

export interface SignInProps {
  texts: Texts;
  terminalName: string;
  verify: (pin: string) => SignInAnswer | Promise<SignInAnswer>;
  onSignedIn: (employeeId: string) => void;
  // After a successful check: the background hub session for the same PIN.
  onLogin?: (employeeId: string, pin: string) => void;
  // A glossary key while sign-in is closed (asked on every key press).
  closedReason?: () => string | null;
  // The end of a running PIN block, and whether the last refusal was the
  // cashiers' offline limit.
  blockedUntil?: () => number | null;
  lastStale?: () => boolean;
  now?: () => number;
}

type Refusal = { reason: SignInRefusal; until?: number } | null;

function outcomeOf(answer: SignInAnswer): { employeeId: string } | { refusal: NonNullable<Refusal> } {
  if (typeof answer === 'string') return { employeeId: answer };
  if (answer === null) return { refusal: { reason: 'wrong' } };
  if (answer.ok) return { employeeId: answer.employeeId };
  return { refusal: { reason: answer.reason, until: answer.until } };
}

export function SignIn(props: SignInProps) {
  const { texts } = props;
  const now = props.now ?? Date.now;
  const [digits, setDigits] = useState(0);
  const [refusal, setRefusal] = useState<Refusal>(null);
  const [closed, setClosed] = useState<string | null>(() => props.closedReason?.() ?? null);
  // The PIN lives only in this reference while it is typed.
  const pin = useRef('');
  const checking = useRef(false);
  const latest = useRef(props);
  latest.current = props;

  async function submit(entered: string) {
    checking.current = true;
    let outcome: ReturnType<typeof outcomeOf>;
    try {
      outcome = outcomeOf(await latest.current.verify(entered));
    } catch {
      outcome = { refusal: { reason: 'wrong' } }; // a failing check is a rejected PIN
    } finally {
      checking.current = false;
    }
    if ('employeeId' in outcome) {
      latest.current.onLogin?.(outcome.employeeId, entered);
      latest.current.onSignedIn(outcome.employeeId);
    } else {
      setRefusal(outcome.refusal);
    }
  }

  const apply = (key: string) => {
    const reason = latest.current.closedReason?.() ?? null;
    setClosed(reason);
    if (reason !== null || checking.current) {
      pin.current = '';
      setDigits(0);
      return;
    }
    if (key === '⌫') pin.current = pin.current.slice(0, -1);
    else if (pin.current.length < PIN_LENGTH) pin.current += key;
    setRefusal(null);
    if (pin.current.length === PIN_LENGTH) {
      const entered = pin.current;
      pin.current = '';
      void submit(entered);
    }
    setDigits(pin.current.length);
  };

  useEffect(() => {
    const keyboard = new PinKeyboard();
    const onKey = (e: KeyboardEvent) => {
      if (!isPinKeyEvent(e)) return;
      for (const k of keyboard.key(e.key, performance.now())) apply(k.kind === 'digit' ? k.digit : '⌫');
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  let message = '';
  if (closed !== null) message = texts.t(closed);
  else if (refusal !== null) message = refusalText(texts, refusal, props, now());

  return (
    <main class="signin">
      <p class="signin-terminal">{props.terminalName}</p>
      <h1>{texts.t('enterPin')}</h1>
      <p class="signin-hint">{texts.t('ownCode')}</p>
      <div class={`pin-dots${refusal ? ' pin-wrong' : ''}`} data-testid="pin-dots" data-filled={digits}>
        {Array.from({ length: PIN_LENGTH }, (_, i) => (
          <span key={i} class={i < digits ? 'filled' : ''} />
        ))}
      </div>
      <p class="pin-error" role="alert">
        {message}
      </p>
      <div class="keypad">
        {KEYS.map((k, i) =>
          k ? (
            <button key={i} type="button" data-key={k} onClick={() => apply(k)}>
              {k}
            </button>
          ) : (
            <span key={i} />
          ),
        )}
      </div>
    </main>
  );
}

function refusalText(texts: Texts, refusal: NonNullable<Refusal>, props: SignInProps, now: number): string {
  const until = props.blockedUntil?.() ?? (refusal.reason === 'blocked' ? refusal.until : undefined) ?? null;
  if (until !== null && until > now) return texts.t('tooManyAttempts', { min: Math.max(1, Math.ceil((until - now) / 60_000)) });
  if (refusal.reason === 'stale' || props.lastStale?.()) return texts.t('staleCashier');
  // No answer from the hub is never reported as a wrong PIN.
  if (refusal.reason === 'offline') return texts.t('signInNeedsConnection');
  return texts.t('wrongPin');
}
