// Four dots, the message under them and the keypad (1–9, an empty cell, 0,
// delete): the sign-in screen's and the service menu's PIN entry.
import { Delete } from 'lucide-preact';

const DELETE = '⌫';
const KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '', '0', DELETE];

export interface PinPadProps {
  digits: number;
  length: number;
  wrong: boolean;
  message: string;
  onKey: (key: string) => void;
  disabled?: boolean;
}

export function PinPad({ digits, length, wrong, message, onKey, disabled }: PinPadProps) {
  return (
    <>
      <div class={`pin-dots${wrong ? ' pin-wrong' : ''}`} data-testid="pin-dots" data-filled={digits}>
        {Array.from({ length }, (_, i) => (
          <span key={i} class={i < digits ? 'filled' : ''} />
        ))}
      </div>
      <p class="pin-error" role="alert">
        {message}
      </p>
      <div class="keypad">
        {KEYS.map((k, i) =>
          k ? (
            <button key={i} type="button" data-key={k} disabled={disabled} onClick={() => onKey(k)}>
              {k === DELETE ? (
                <>
                  <Delete aria-hidden="true" />
                  <span class="visually-hidden">{k}</span>
                </>
              ) : (
                k
              )}
            </button>
          ) : (
            <span key={i} />
          ),
        )}
      </div>
    </>
  );
}
