// The system back action (Android back, browser back) closes the topmost open
// layer (dialog, panel, inner screen) instead of leaving the application. Each
// layer owns one entry on the web view's history.

export interface Layer {
  // Answers false to stay open (for instance while asking to discard changes).
  close(): boolean;
}

export interface HistoryPort {
  pushState(data: unknown, unused: string): void;
  go(delta: number): void;
  addEventListener(type: 'popstate', listener: () => void): void;
  removeEventListener(type: 'popstate', listener: () => void): void;
}

export class BackLayers {
  private readonly layers: Layer[] = [];
  private pendingSteps = 0;
  private stepScheduled = false;
  private ownPops = 0;
  // Layers opened while our own step back was on its way: their entries are
  // pushed once it has landed, since the browser fixes the step's target
  // when it is asked and a push before it lands would be stepped over.
  private waitingPushes = 0;
  private listening = false;
  private readonly onPop = () => this.popped();

  constructor(
    private readonly history: HistoryPort,
    private readonly afterTurn: (run: () => void) => void = (run) => setTimeout(run, 0),
  ) {}

  get depth(): number {
    return this.layers.length;
  }

  open(layer: Layer): void {
    this.layers.push(layer);
    this.listen();
    if (this.pendingSteps > 0) {
      // A layer closed this turn: the new one takes over its entry.
      this.pendingSteps--;
    } else if (this.ownPops > 0) {
      this.waitingPushes++;
    } else {
      this.history.pushState({ kavrolLayer: this.layers.length }, '');
    }
  }

  // The program closed a layer (its ✕, Cancel, a change of section): drop its
  // history entry. Several closes in one turn make one step back.
  closed(layer: Layer): void {
    const i = this.layers.lastIndexOf(layer);
    if (i < 0) return;
    this.layers.splice(i, 1);
    if (this.waitingPushes > 0) {
      this.waitingPushes--; // one entry fewer to push once our step back lands
      return;
    }
    this.pendingSteps++;
    if (this.stepScheduled) return;
    this.stepScheduled = true;
    this.afterTurn(() => {
      const steps = this.pendingSteps;
      this.pendingSteps = 0;
      this.stepScheduled = false;
      if (steps > 0) {
        this.ownPops++;
        this.history.go(-steps);
      }
      this.quietIfIdle();
    });
  }

  // The on-screen Back button: the same path as the system back when a layer exists.
  back(): boolean {
    if (this.layers.length === 0) return false;
    this.history.go(-1);
    return true;
  }

  private popped(): void {
    if (this.ownPops > 0) {
      this.ownPops--; // our own step back: it closes nothing
      if (this.ownPops === 0) this.pushWaiting();
      this.quietIfIdle();
      return;
    }
    // Taken off first, so a close action that also reports itself closed
    // does not step back a second time.
    const top = this.layers.pop();
    if (!top) return;
    if (top.close()) {
      this.quietIfIdle();
    } else {
      this.layers.push(top);
      this.history.pushState({ kavrolLayer: this.layers.length }, '');
    }
  }

  private pushWaiting(): void {
    const first = this.layers.length - this.waitingPushes;
    for (let depth = first + 1; depth <= this.layers.length; depth++) {
      this.history.pushState({ kavrolLayer: depth }, '');
    }
    this.waitingPushes = 0;
  }

  private listen(): void {
    if (this.listening) return;
    this.listening = true;
    this.history.addEventListener('popstate', this.onPop);
  }

  private quietIfIdle(): void {
    if (!this.listening || this.layers.length > 0 || this.pendingSteps > 0 || this.ownPops > 0) return;
    this.listening = false;
    this.history.removeEventListener('popstate', this.onPop);
  }
}

// The browser's history, with the window's popstate events.
export function windowHistory(): HistoryPort {
  return {
    pushState: (data, unused) => window.history.pushState(data, unused),
    go: (delta) => window.history.go(delta),
    addEventListener: (type, listener) => window.addEventListener(type, listener),
    removeEventListener: (type, listener) => window.removeEventListener(type, listener),
  };
}
