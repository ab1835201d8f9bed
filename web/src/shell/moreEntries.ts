// The entries of the "More" dialog for the signed-in person. An entry is
// offered only where its port exists and the person may use it; a few are
// shown but disabled while the terminal is offline.
import type { FormFactor } from './formFactor';
import type { Route } from './screens';

// The screen ports the entries open, by the route they lead to.
export type EntryPort =
  | 'shift'
  | 'booking'
  | 'refund'
  | 'clock'
  | 'count'
  | 'xreport'
  | 'stopgroups'
  | 'advance'
  | 'cash'
  | 'dayclose'
  | 'staffMeal'
  | 'cards'
  | 'training';

export type EntryAction =
  | { kind: 'route'; route: Route }
  | { kind: 'readyAlerts' }
  | { kind: 'training' }
  | { kind: 'admin'; url: string }
  | { kind: 'signOut' };

export interface MoreEntry {
  key: string; // glossary key of the label
  count?: number; // shown in parentheses after the label
  action: EntryAction;
  disabledReason?: string; // glossary key
}

export interface MoreInputs {
  form: FormFactor;
  ports: ReadonlySet<EntryPort>;
  allowed: (entry: EntryPort | 'admin') => boolean; // the person's role may use it
  online: boolean;
  readyAlerts: boolean;
  trainingOn: boolean;
  staffMealQueue: number;
  adminUrl: string | null;
  lockable: boolean;
}

const OFFLINE_REASON = 'needsConnection';

// Tablet order; `offline` marks entries disabled without a connection.
const TABLET: readonly { port: EntryPort & Route; key: string; offline?: true }[] = [
  { port: 'shift', key: 'routeShift', offline: true },
  { port: 'booking', key: 'routeBooking' },
  { port: 'refund', key: 'routeRefund', offline: true },
  { port: 'clock', key: 'routeClock' },
  { port: 'count', key: 'routeCount' },
  { port: 'xreport', key: 'routeXReport' },
  { port: 'stopgroups', key: 'routeStopGroups' },
  { port: 'advance', key: 'routeAdvance' },
  { port: 'cash', key: 'routeCash' },
  { port: 'dayclose', key: 'routeDayClose', offline: true },
  { port: 'staffMeal', key: 'routeStaffMeal' },
  { port: 'cards', key: 'routeCards' },
];

export function moreEntries(m: MoreInputs): MoreEntry[] {
  const offers = (port: EntryPort) => m.ports.has(port) && (port === 'clock' || m.allowed(port));
  const route = (port: EntryPort & Route, key: string, offline = false): MoreEntry => ({
    key,
    action: { kind: 'route', route: port },
    ...(port === 'staffMeal' && m.staffMealQueue > 0 ? { count: m.staffMealQueue } : {}),
    ...(offline && !m.online ? { disabledReason: OFFLINE_REASON } : {}),
  });
  const training: MoreEntry[] = offers('training')
    ? [{ key: m.trainingOn ? 'trainingDisable' : 'trainingEnable', action: { kind: 'training' } }]
    : [];
  const admin: MoreEntry[] =
    m.adminUrl !== null && m.allowed('admin') ? [{ key: 'openAdmin', action: { kind: 'admin', url: m.adminUrl } }] : [];

  if (m.form === 'phone') {
    return [
      ...(offers('clock') ? [route('clock', 'routeClock')] : []),
      ...(offers('count') ? [route('count', 'routeCount')] : []),
      ...(offers('shift') ? [route('shift', 'closeShift', true)] : []),
      ...training,
      ...admin,
      { key: m.lockable ? 'lock' : 'signOut', action: { kind: 'signOut' } },
    ];
  }
  const entries: MoreEntry[] = [];
  for (const e of TABLET) {
    if (offers(e.port)) entries.push(route(e.port, e.key, e.offline));
    // The ready-alerts switch sits after the stocktake place, port or not.
    if (e.port === 'count')
      entries.push({ key: m.readyAlerts ? 'readyAlertsOn' : 'readyAlertsOff', action: { kind: 'readyAlerts' } });
  }
  return [...entries, ...training, ...admin];
}
