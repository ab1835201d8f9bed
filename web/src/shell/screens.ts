// Which screen the shell draws, from its route and what it was given. The
// shell's only navigation state is the route; there is no URL routing.
import type { FormFactor } from './formFactor';

export type Route =
  | 'pin'
  | 'floor'
  | 'order'
  | 'payment'
  | 'shift'
  | 'xreport'
  | 'refund'
  | 'booking'
  | 'count'
  | 'clock'
  | 'cards'
  | 'staffMeal'
  | 'cash'
  | 'stopgroups'
  | 'advance'
  | 'staffcash'
  | 'expense'
  | 'dayclose';

// Routes drawn in the common frame (Back to the floor) when their port exists.
export const FRAMED_ROUTES: readonly Route[] = [
  'shift',
  'xreport',
  'refund',
  'booking',
  'count',
  'clock',
  'cards',
  'staffMeal',
  'cash',
  'stopgroups',
  'advance',
  'staffcash',
  'expense',
  'dayclose',
];

export type Screen =
  { kind: 'signIn' } | { kind: 'framed'; route: Route } | { kind: 'floor' } | { kind: 'order' } | { kind: 'payment' };

export interface ScreenInputs {
  route: Route;
  signedIn: boolean;
  activeOrder: boolean;
  form: FormFactor;
  // Whether the port behind a framed route was given (staff meals also need
  // the permission; staff cash and expenses need the staff-cash port).
  available: (route: Route) => boolean;
}

// First match wins.
export function chooseScreen(s: ScreenInputs): Screen {
  if (s.route === 'pin' || !s.signedIn) return { kind: 'signIn' };
  if (FRAMED_ROUTES.includes(s.route) && s.available(s.route)) return { kind: 'framed', route: s.route };
  if (s.route === 'floor' || FRAMED_ROUTES.includes(s.route) || !s.activeOrder) return { kind: 'floor' };
  if (s.route === 'order' || s.form === 'phone') return { kind: 'order' };
  return { kind: 'payment' };
}

// Where Back leads from a route.
export function backFrom(route: Route): Route | null {
  if (route === 'pin' || route === 'floor') return null;
  return route === 'payment' ? 'order' : 'floor';
}
