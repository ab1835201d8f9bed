// The service menu behind a long press on the sign-in screen's brand picture:
// switch to another program, or restart or close the terminal with a
// manager's PIN. Only inside the desktop host, and only when the sign-in
// screen is given the control functions.
import { PinEntry } from './pinEntry';

export const LONG_PRESS_MS = 3_000;

// A press held for LONG_PRESS_MS fires; lifting or cancelling earlier does not.
export class LongPress {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private firedFlag = false;

  constructor(private readonly onFire: () => void) {}

  down(): void {
    this.cancel();
    this.firedFlag = false;
    this.timer = setTimeout(() => {
      this.timer = null;
      this.firedFlag = true;
      this.onFire();
    }, LONG_PRESS_MS);
  }

  // Lifting and cancelling both end the press.
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  // Whether the last press fired; asked once by the click that follows it.
  takeFired(): boolean {
    const fired = this.firedFlag;
    this.firedFlag = false;
    return fired;
  }
}

export type ServiceAction = 'restart' | 'exit';

// What the menu is given: each step records and reports before it acts.
export interface ServiceControl {
  minimize(): Promise<void>;
  // The manager's id when the PIN belongs to someone who may void sent lines.
  verifyManager(pin: string): Promise<string | null>;
  run(action: ServiceAction, managerId: string, pin: string): Promise<void>;
}

export type ServiceView =
  | { kind: 'closed' }
  | { kind: 'menu'; failure: string | null }
  | { kind: 'prompt'; action: ServiceAction; digits: number; wrong: boolean; busy: boolean };

const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));

export class ServiceMenu {
  view: ServiceView = { kind: 'closed' };
  private readonly keypad = new PinEntry();

  constructor(
    private readonly control: ServiceControl,
    private readonly onChange: () => void,
  ) {}

  get open(): boolean {
    return this.view.kind !== 'closed';
  }

  show(): void {
    this.set({ kind: 'menu', failure: null });
  }

  close(): void {
    this.keypad.clear();
    this.set({ kind: 'closed' });
  }

  async minimize(): Promise<void> {
    try {
      await this.control.minimize();
      this.close();
    } catch (error) {
      this.set({ kind: 'menu', failure: errorText(error) });
    }
  }

  ask(action: ServiceAction): void {
    this.keypad.clear();
    this.set({ kind: 'prompt', action, digits: 0, wrong: false, busy: false });
  }

  // Back from the PIN prompt to the menu.
  cancelPrompt(): void {
    this.keypad.clear();
    this.set({ kind: 'menu', failure: null });
  }

  // A key of the prompt's keypad: a digit or "⌫"; the PIN goes at its 4th digit.
  press(key: string): void {
    const view = this.view;
    if (view.kind !== 'prompt' || view.busy) return;
    if (!this.keypad.press(key)) return;
    const entered = this.keypad.take();
    if (entered === null) {
      this.set({ ...view, digits: this.keypad.digits, wrong: false });
      return;
    }
    this.set({ ...view, digits: 0, wrong: false, busy: true });
    void this.confirm(view.action, entered);
  }

  private async confirm(action: ServiceAction, pin: string): Promise<void> {
    try {
      const managerId = await this.control.verifyManager(pin);
      if (managerId === null) {
        this.set({ kind: 'prompt', action, digits: 0, wrong: true, busy: false });
        return;
      }
      await this.control.run(action, managerId, pin);
      this.close();
    } catch (error) {
      this.set({ kind: 'menu', failure: errorText(error) });
    }
  }

  private set(view: ServiceView): void {
    this.view = view;
    this.onChange();
  }
}
