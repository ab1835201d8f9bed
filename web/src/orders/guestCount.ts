// The guest-count sheet: one button per count up to twelve, and for a larger
// table a counter from 13 up to its seats.
export const GUEST_BUTTONS = 12;

// The table's seats, or twelve when unknown.
export const guestMaximum = (seats: number | undefined): number =>
  seats !== undefined && Number.isInteger(seats) && seats > 0 ? seats : GUEST_BUTTONS;

export interface GuestChoices {
  buttons: number[];
  // The counter's range, only for a maximum above twelve.
  stepper: { min: number; max: number } | null;
}

export function guestChoices(maximum: number): GuestChoices {
  const buttons = Array.from({ length: Math.min(maximum, GUEST_BUTTONS) }, (_, i) => i + 1);
  return { buttons, stepper: maximum > GUEST_BUTTONS ? { min: GUEST_BUTTONS + 1, max: maximum } : null };
}

// The counter moved by `delta`, kept within its range.
export const stepGuests = (range: { min: number; max: number }, n: number, delta: number): number =>
  Math.min(range.max, Math.max(range.min, n + delta));
