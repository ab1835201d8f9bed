// The keypad of an approval prompt: the digits shown as dots, the fourth
// submits at once, the digits are forgotten when the prompt closes, and an
// answer that arrives after it closed is dropped.
import { useEffect, useRef, useState } from 'preact/hooks';
import { PinEntry } from '../shell/pinEntry';

export interface PinKeypad {
  digits: number;
  busy: boolean;
  // A key press; true when it was taken.
  key(k: string): boolean;
  // A card tapped in place of the PIN (its marker); true when it was taken.
  card(marker: string): boolean;
}

export function usePinKeypad<T>(submit: (pin: string) => Promise<T>, answered: (answer: T | Error) => void): PinKeypad {
  const entry = useRef(new PinEntry());
  const open = useRef(true);
  const [digits, setDigits] = useState(0);
  const [busy, setBusy] = useState(false);
  useEffect(
    () => () => {
      open.current = false;
      entry.current.clear();
    },
    [],
  );

  function key(k: string): boolean {
    if (busy || !entry.current.press(k)) return false;
    setDigits(entry.current.digits);
    const pin = entry.current.take();
    if (pin !== null) send(pin);
    return true;
  }

  function card(marker: string): boolean {
    if (busy) return false;
    entry.current.clear();
    send(marker);
    return true;
  }

  function send(pin: string) {
    setDigits(0);
    setBusy(true);
    void submit(pin)
      .catch((error: unknown) => (error instanceof Error ? error : new Error(String(error))))
      .then((answer) => {
        if (!open.current) return;
        setBusy(false);
        answered(answer);
      });
  }

  return { digits, busy, key, card };
}
