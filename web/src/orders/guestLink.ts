// A guest of the restaurant's CRM on an order: the phone typed to find them,
// the hub's answer as this terminal reads it, and the step that links or
// detaches. Only the guest's id travels with the order; the name and the
// alerts stay in memory on this terminal.
import { type EventContext, guestSetEvent } from '../core/events';
import { type OrderState, withGuest } from '../core/orders';
import type { OrderStep } from './openOrders';

export interface GuestAlert {
  kind: string;
  text: string;
}

export interface FoundGuest {
  id: string;
  name: string;
  alerts: GuestAlert[];
}

// Why a lookup gave no answer, as the texts name it.
export type GuestLookupError = 'guestNeedsOnline' | 'shiftNeedsSession' | 'serverUnreachable';

export type GuestLookupAnswer =
  { kind: 'found'; guest: FoundGuest } | { kind: 'none' } | { kind: 'error'; error: GuestLookupError };

// The hub's exact-match search by the digits of a phone.
export type GuestLookup = (digits: string) => Promise<GuestLookupAnswer>;

const PHONE_MIN_DIGITS = 9;
const PHONE_MAX_DIGITS = 15;

// The digits of a typed phone, whatever else was typed around them; null
// unless there are 9 to 15 of them.
export function guestPhoneDigits(text: string): string | null {
  const digits = text.replace(/\D/g, '');
  return digits.length >= PHONE_MIN_DIGITS && digits.length <= PHONE_MAX_DIGITS ? digits : null;
}

const isText = (v: unknown): v is string => typeof v === 'string';
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

// The answer of GET /guests/lookup: the guest, null when there is none, or
// undefined when the answer does not have that shape.
export function guestOfAnswer(answer: unknown): FoundGuest | null | undefined {
  if (!isRecord(answer) || !('guest' in answer)) return undefined;
  const g = answer.guest;
  if (g === null) return null;
  if (!isRecord(g) || !isText(g.id) || g.id === '' || !isText(g.name) || !Array.isArray(g.alerts)) return undefined;
  const alerts: GuestAlert[] = [];
  for (const a of g.alerts) {
    if (!isRecord(a) || !isText(a.kind) || !isText(a.text)) return undefined;
    alerts.push({ kind: a.kind, text: a.text });
  }
  return { id: g.id, name: g.name, alerts };
}

// order.guest_set with the id, or without it to detach.
export function guestStep(state: OrderState, guestId: string | null, context: EventContext): OrderStep | null {
  const next = withGuest(state, guestId);
  if (next === state) return null;
  return { state: next, events: [guestSetEvent(state.orderId, guestId ? { guest_id: guestId } : {}, context)] };
}
