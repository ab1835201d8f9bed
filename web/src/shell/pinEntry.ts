// The PIN keypad as a model: one key at a time, a digit or "⌫", collected up
// to the PIN's length and handed over whole at its last digit. The sign-in
// screen and the service menu's prompt both type into one of these.
import { pinLimits } from '../staff/pinRules';

// The PIN's length is the core's.
export const pinLength = (): number => pinLimits().PIN_LENGTH;

export class PinEntry {
  // The PIN lives only here while it is typed.
  private pin = '';

  get digits(): number {
    return this.pin.length;
  }

  // Whether the key counts: "⌫" always does, a digit while the PIN is short.
  press(key: string): boolean {
    if (key === '⌫') this.pin = this.pin.slice(0, -1);
    else if (/^[0-9]$/.test(key) && this.pin.length < pinLength()) this.pin += key;
    else return false;
    return true;
  }

  // The whole PIN once its last digit is typed, and the keypad empty again;
  // null while digits are missing.
  take(): string | null {
    if (this.pin.length < pinLength()) return null;
    const pin = this.pin;
    this.pin = '';
    return pin;
  }

  clear(): void {
    this.pin = '';
  }
}
