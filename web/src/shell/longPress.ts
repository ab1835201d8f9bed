// Tap or long press on a tile (a table, a dish card). A finger held 500 ms
// without moving more than 10 px is a long press, and the click the browser
// sends when it lifts is not a tap. The right mouse button and the keyboard's menu key reach us as a
// context menu and count as a long press too. A press that moved is neither.
export const LONG_PRESS_MS = 500;
export const LONG_PRESS_SLOP_PX = 10;

export interface PressEvents {
  tap: (id: string) => void;
  longPress: (id: string) => void;
  // A finger's long press fired: the browser's click on lifting it may land on
  // whatever opened under the finger, which must not take it either.
  fingerHeld?: () => void;
}

interface Press {
  id: string;
  pointerId: number;
  x: number;
  y: number;
}

export class LongPress {
  private press: Press | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  // The current press already counted as a long press, or moved too far:
  // the click that ends it is not a tap.
  private spent = false;

  constructor(private readonly on: PressEvents) {}

  // A finger or pen starts the timer; a mouse press only tracks movement.
  down(id: string, pointerId: number, x: number, y: number, pointerType: string, button: number): void {
    this.stopTimer();
    this.spent = false;
    if (this.press && this.press.pointerId !== pointerId) {
      // A second finger: a pinch, not a press on a tile.
      this.press = null;
      this.spent = true;
      return;
    }
    if (button !== 0) return;
    this.press = { id, pointerId, x, y };
    if (pointerType !== 'mouse') {
      this.timer = setTimeout(() => {
        this.fire(id);
        this.on.fingerHeld?.();
      }, LONG_PRESS_MS);
    }
  }

  move(pointerId: number, x: number, y: number): void {
    const p = this.press;
    if (!p || p.pointerId !== pointerId) return;
    if (Math.hypot(x - p.x, y - p.y) > LONG_PRESS_SLOP_PX) {
      this.stopTimer();
      this.press = null;
      this.spent = true;
    }
  }

  // Lifted, cancelled by the browser, or left the tile: the timer stops; the
  // click that may follow decides the tap.
  up(pointerId: number): void {
    if (this.press && this.press.pointerId !== pointerId) return;
    this.stopTimer();
    this.press = null;
  }

  // True when the click is a tap (and the tap has been forwarded). Clicks
  // from the keyboard (Enter, Space) are always taps.
  click(id: string, fromPointer: boolean): boolean {
    if (fromPointer && this.spent) {
      this.spent = false;
      return false;
    }
    this.on.tap(id);
    return true;
  }

  // The right button or the menu key. A touch browser's own long press also
  // arrives as a context menu: the timer already counts fingers, so it is not
  // counted twice.
  contextMenu(id: string, pointerType: string | undefined): void {
    if (pointerType === 'touch' || pointerType === 'pen') return;
    this.fire(id);
  }

  // Something else took over the finger (a pinch, a drag of the map): neither
  // a long press nor a tap.
  cancel(): void {
    if (this.press === null && this.timer === null) return;
    this.stopTimer();
    this.press = null;
    this.spent = true;
  }

  dispose(): void {
    this.stopTimer();
    this.press = null;
  }

  private fire(id: string): void {
    this.stopTimer();
    this.press = null;
    this.spent = true;
    this.on.longPress(id);
  }

  private stopTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

type ListenerTarget = Pick<Window, 'addEventListener' | 'removeEventListener'>;

// After a finger's long press, the click the browser sends when the finger
// lifts is swallowed wherever it lands (the sheet that just opened under the
// finger would take it as a tap on its backdrop). The next press disarms it,
// so a click that never came cannot eat a later tap.
export class LiftGuard {
  private armed = false;
  private readonly swallow = (e: Event) => {
    e.stopPropagation();
    e.preventDefault();
    this.disarm();
  };
  private readonly nextPress = () => this.disarm();

  constructor(private readonly target: ListenerTarget) {}

  arm(): void {
    if (this.armed) return;
    this.armed = true;
    this.target.addEventListener('click', this.swallow, { capture: true });
    this.target.addEventListener('pointerdown', this.nextPress, { capture: true });
  }

  disarm(): void {
    if (!this.armed) return;
    this.armed = false;
    this.target.removeEventListener('click', this.swallow, { capture: true });
    this.target.removeEventListener('pointerdown', this.nextPress, { capture: true });
  }
}
