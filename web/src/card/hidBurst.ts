// A card reader that emulates a keyboard types the card number 1–10 ms per
// key, usually ending with Enter; a person types slower than 100 ms per key.
// The capture watches every key press of the window, before other handlers
// and whatever has the focus, and takes such bursts as card numbers.
import type { LogSink } from '../hub/logSink';
import { isPinKeyEvent } from '../shell/pinKeyboard';

export const HID_MAX_GAP_MS = 50;
export const HID_MIN_LEN = 4;
export const HID_MAX_LEN = 32;
export const HID_IDLE_FLUSH_MS = 120;
export const HID_IDLE_MIN_LEN = 6;
// The one timer for readers that send no Enter.
export const HID_IDLE_CHECK_MS = HID_IDLE_FLUSH_MS + 20;

const COUNTED = /^[0-9A-Za-z:]$/;

export class HidBurst {
  private buffer = '';
  private dead = false;
  private lastAt = -Infinity;

  // A counted key (a letter, a digit or ":") pressed at `now` (ms).
  key(key: string, now: number): void {
    if ((this.buffer !== '' || this.dead) && now - this.lastAt > HID_MAX_GAP_MS) this.reset();
    this.lastAt = now;
    if (this.dead) return;
    if (this.buffer.length >= HID_MAX_LEN) {
      // Long typed text never becomes a card number.
      this.dead = true;
      this.buffer = '';
      return;
    }
    this.buffer += key;
  }

  // Enter or Tab: the card number, when the burst is one; the buffer empties.
  take(): string | null {
    const length = this.buffer.length;
    const id = !this.dead && length >= HID_MIN_LEN && length <= HID_MAX_LEN ? this.buffer : null;
    this.reset();
    return id;
  }

  // Readers without Enter: a long enough burst whose last key is old enough.
  idle(now: number): string | null {
    if (this.dead || this.buffer.length < HID_IDLE_MIN_LEN || now - this.lastAt < HID_IDLE_FLUSH_MS) return null;
    return this.take();
  }

  reset(): void {
    this.buffer = '';
    this.dead = false;
  }
}

export interface HidTimers {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const browserTimers: HidTimers = {
  now: () => performance.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

// Listens on `target` until the returned function is called; each card
// number goes to `onId`. It is logged by its length only, never by value.
export function startHidCapture(
  target: Pick<Window, 'addEventListener' | 'removeEventListener'>,
  onId: (id: string) => void,
  log: LogSink,
  timers: HidTimers = browserTimers,
): () => void {
  const burst = new HidBurst();
  let timer: unknown = null;
  const found = (id: string) => {
    log('info', `hid: kod oqildi (${id.length} belgi)`);
    onId(id);
  };
  const onKey = (e: KeyboardEvent) => {
    if (!isPinKeyEvent(e)) {
      burst.reset();
      return;
    }
    if (e.key === 'Enter' || e.key === 'Tab') {
      const id = burst.take();
      if (id === null) return;
      // The reader's Enter must not press a focused button.
      e.preventDefault();
      e.stopImmediatePropagation();
      found(id);
      return;
    }
    if (!COUNTED.test(e.key)) return;
    burst.key(e.key, timers.now());
    if (timer !== null) timers.clearTimeout(timer);
    timer = timers.setTimeout(() => {
      timer = null;
      const id = burst.idle(timers.now());
      if (id !== null) found(id);
    }, HID_IDLE_CHECK_MS);
  };
  target.addEventListener('keydown', onKey, { capture: true });
  return () => {
    target.removeEventListener('keydown', onKey, { capture: true });
    if (timer !== null) timers.clearTimeout(timer);
  };
}
