// Digits typed on a physical keyboard into the PIN keypad. A card reader that
// emulates a keyboard types a card number as a burst of digits a few ms apart;
// such a burst must never reach the PIN.
export const BURST_GAP_MS = 50;

export type PinKey = { kind: 'digit'; digit: string } | { kind: 'backspace' };

export class PinKeyboard {
  private lastDigitAt = -Infinity;
  private inBurst = false;

  // Answers what the keypad should do for one key pressed at `now` (ms).
  key(key: string, now: number): PinKey[] {
    if (key === 'Backspace') {
      this.reset();
      return [{ kind: 'backspace' }];
    }
    if (!/^[0-9]$/.test(key)) {
      this.reset(); // Enter, Tab …: the sequence ends, the key is ignored
      return [];
    }
    const gap = now - this.lastDigitAt;
    this.lastDigitAt = now;
    if (gap > BURST_GAP_MS) {
      this.inBurst = false;
      return [{ kind: 'digit', digit: key }];
    }
    if (this.inBurst) return [];
    // Second digit of a burst: take back the first one, already accepted.
    this.inBurst = true;
    return [{ kind: 'backspace' }];
  }

  private reset(): void {
    this.lastDigitAt = -Infinity;
    this.inBurst = false;
  }
}

// Keys typed into a text field, or with Ctrl, Alt or Meta held, are not PIN input.
export function isPinKeyEvent(e: Pick<KeyboardEvent, 'ctrlKey' | 'altKey' | 'metaKey' | 'target'>): boolean {
  if (e.ctrlKey || e.altKey || e.metaKey) return false;
  const t = e.target as { tagName?: string; isContentEditable?: boolean } | null;
  const tag = t?.tagName?.toUpperCase();
  return !(tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || t?.isContentEditable === true);
}
