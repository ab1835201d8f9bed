// Digits typed on a physical keyboard into the PIN keypad. A card reader that
// emulates a keyboard types a card number as a burst of characters a few ms
// apart (hex digits and letters, Shift around the capitals); such a burst must
// never reach the PIN.
export const BURST_GAP_MS = 50;

export type PinKey = { kind: 'digit'; digit: string } | { kind: 'backspace' };

// What a reader may type as part of a card number.
const BURST_KEY = /^[0-9A-Za-z:]$/;
const DIGIT = /^[0-9]$/;

export class PinKeyboard {
  private lastKeyAt = -Infinity;
  private inBurst = false;
  // The last key, typed alone so far, was a digit already handed to the PIN.
  private digitTaken = false;

  // Answers what the keypad should do for one key pressed at `now` (ms).
  key(key: string, now: number): PinKey[] {
    if (key === 'Backspace') {
      this.reset();
      return [{ kind: 'backspace' }];
    }
    if (!BURST_KEY.test(key)) {
      // Enter and Tab end the sequence; Shift, Caps Lock and the like are
      // part of how a reader types capitals and change nothing.
      if (key === 'Enter' || key === 'Tab') this.reset();
      return [];
    }
    const gap = now - this.lastKeyAt;
    this.lastKeyAt = now;
    const digit = DIGIT.test(key);
    if (gap > BURST_GAP_MS) {
      this.inBurst = false;
      this.digitTaken = digit;
      return digit ? [{ kind: 'digit', digit: key }] : [];
    }
    if (this.inBurst) return [];
    // Second key of a burst: take back the first one if it reached the PIN.
    this.inBurst = true;
    const taken = this.digitTaken;
    this.digitTaken = false;
    return taken ? [{ kind: 'backspace' }] : [];
  }

  private reset(): void {
    this.lastKeyAt = -Infinity;
    this.inBurst = false;
    this.digitTaken = false;
  }
}

// Keys typed into a text field, or with Ctrl, Alt or Meta held, are not PIN input.
export function isPinKeyEvent(e: Pick<KeyboardEvent, 'ctrlKey' | 'altKey' | 'metaKey' | 'target'>): boolean {
  if (e.ctrlKey || e.altKey || e.metaKey) return false;
  const t = e.target as { tagName?: string; isContentEditable?: boolean } | null;
  const tag = t?.tagName?.toUpperCase();
  return !(tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || t?.isContentEditable === true);
}
