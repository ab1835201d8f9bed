// The sign-in keypad. A PIN is submitted at its fourth digit and never kept,
// logged or shown; a card reader's keystroke burst never reaches it.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import { isPinKeyEvent, PinKeyboard } from '../shell/pinKeyboard';

const PIN_LENGTH = 4;
const KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '', '0', '⌫'];

export interface SignInProps {
  texts: Texts;
  terminalName: string;
  verify: (pin: string) => string | null;
  onSignedIn: (employeeId: string) => void;
}

export function SignIn({ texts, terminalName, verify, onSignedIn }: SignInProps) {
  const [digits, setDigits] = useState(0);
  const [wrong, setWrong] = useState(false);
  // The PIN lives only in this reference while it is typed.
  const pin = useRef('');

  const apply = (key: string) => {
    if (key === '⌫') pin.current = pin.current.slice(0, -1);
    else if (pin.current.length < PIN_LENGTH) pin.current += key;
    setWrong(false);
    if (pin.current.length === PIN_LENGTH) {
      const entered = pin.current;
      pin.current = '';
      const who = verify(entered);
      if (who) onSignedIn(who);
      else setWrong(true);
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

  return (
    <main class="signin">
      <p class="signin-terminal">{terminalName}</p>
      <h1>{texts.t('enterPin')}</h1>
      <p class="signin-hint">{texts.t('ownCode')}</p>
      <div class={`pin-dots${wrong ? ' pin-wrong' : ''}`} data-testid="pin-dots" data-filled={digits}>
        {Array.from({ length: PIN_LENGTH }, (_, i) => (
          <span key={i} class={i < digits ? 'filled' : ''} />
        ))}
      </div>
      <p class="pin-error" role="alert">
        {wrong ? texts.t('wrongPin') : ''}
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
