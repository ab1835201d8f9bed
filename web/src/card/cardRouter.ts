// What one card tap does on the terminal, decided from the moment's state:
// locked → sign in by card; a PIN prompt open → the prompt takes the card;
// signed in → switch to the card's holder, or ask first while busy.
import type { NfcCardEvent } from './nfc';

// A card read by the PC/SC reader, or a number typed by a keyboard-emulating
// reader (any phone can read a card's number, so such a tap never approves).
export type CardSource = 'reader' | 'wedge';
export interface CardTap {
  source: CardSource;
  event: NfcCardEvent;
}

// The card-as-PIN marker a PIN prompt receives.
export const CARD_PREFIX = 'card:';

export interface RouterState {
  // Nobody signed in (the sign-in screen).
  locked: boolean;
  // A PIN prompt that takes cards is open.
  promptOpen: boolean;
  signedIn: string | null;
  // An order or the payment screen is open.
  busy: boolean;
  // The employee holding the card, known on this device, or null.
  lookup(digest: string): string | null;
}

export type CardAction =
  | { kind: 'ignore' }
  | { kind: 'notice'; key: string }
  | { kind: 'prompt'; marker: string }
  | { kind: 'signIn'; digest: string }
  | { kind: 'switch' | 'ask'; employeeId: string; digest: string };

const ignore: CardAction = { kind: 'ignore' };

export function routeCard(tap: CardTap, s: RouterState): CardAction {
  const e = tap.event;
  if (e.kind === 'error') {
    if (!s.locked) return ignore;
    if (e.message === 'no-key') return { kind: 'notice', key: 'cardNoKey' };
    return e.message === 'invalid' ? { kind: 'notice', key: 'cardUnknown' } : ignore;
  }
  if (s.locked)
    return e.kind === 'token' ? { kind: 'signIn', digest: e.digest } : { kind: 'notice', key: 'cardUnknown' };
  if (s.promptOpen) {
    return e.kind === 'token' && tap.source === 'reader'
      ? { kind: 'prompt', marker: CARD_PREFIX + e.digest }
      : { kind: 'notice', key: 'cardTapUnknown' };
  }
  if (e.kind !== 'token') return ignore;
  const holder = s.lookup(e.digest);
  if (holder === null || holder === s.signedIn) return ignore;
  return { kind: s.busy ? 'ask' : 'switch', employeeId: holder, digest: e.digest };
}

// The card's digest when the PIN position holds a card marker, else null.
export function cardDigestOf(pin: string): string | null {
  return pin.startsWith(CARD_PREFIX) ? pin.slice(CARD_PREFIX.length) : null;
}
