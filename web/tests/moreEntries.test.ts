import { describe, expect, it } from 'vitest';
import { type EntryPort, type MoreInputs, moreEntries } from '../src/shell/moreEntries';

const ALL_PORTS: EntryPort[] = [
  'shift',
  'booking',
  'refund',
  'clock',
  'count',
  'xreport',
  'stopgroups',
  'advance',
  'cash',
  'dayclose',
  'staffMeal',
  'cards',
  'training',
];

const inputs = (over: Partial<MoreInputs> = {}): MoreInputs => ({
  form: 'tablet',
  ports: new Set(ALL_PORTS),
  allowed: () => true,
  online: true,
  readyAlerts: true,
  trainingOn: false,
  staffMealQueue: 0,
  adminUrl: null,
  lockable: true,
  ...over,
});

const keys = (m: MoreInputs) => moreEntries(m).map((e) => e.key);

describe('the "More" entries', () => {
  it('a tablet with every port lists them in the fixed order', () => {
    expect(keys(inputs({ adminUrl: 'https://hub.local/' }))).toEqual([
      'routeShift',
      'routeBooking',
      'routeRefund',
      'routeClock',
      'routeCount',
      'readyAlertsOn',
      'routeXReport',
      'routeStopGroups',
      'routeAdvance',
      'routeCash',
      'routeDayClose',
      'routeStaffMeal',
      'routeCards',
      'trainingEnable',
      'openAdmin',
    ]);
  });

  it('without ports only the ready-alerts switch remains; nothing blocks', () => {
    expect(moreEntries(inputs({ ports: new Set(), readyAlerts: false }))).toEqual([
      { key: 'readyAlertsOff', action: { kind: 'readyAlerts' } },
    ]);
  });

  it('an entry the role may not use is left out, attendance is for everyone', () => {
    const got = keys(inputs({ allowed: (p) => p === 'booking' }));
    expect(got).toEqual(['routeBooking', 'routeClock', 'readyAlertsOn']);
  });

  it('offline the drawer, check history and day close stay but are disabled with the reason', () => {
    const disabled = moreEntries(inputs({ online: false })).filter((e) => e.disabledReason);
    expect(disabled.map((e) => [e.key, e.disabledReason])).toEqual([
      ['routeShift', 'needsConnection'],
      ['routeRefund', 'needsConnection'],
      ['routeDayClose', 'needsConnection'],
    ]);
  });

  it('the staff-meal queue count shows only above zero; training shows its current switch', () => {
    const entries = moreEntries(inputs({ staffMealQueue: 3, trainingOn: true }));
    expect(entries.find((e) => e.key === 'routeStaffMeal')?.count).toBe(3);
    expect(entries.some((e) => e.key === 'trainingDisable')).toBe(true);
    expect(moreEntries(inputs()).find((e) => e.key === 'routeStaffMeal')).not.toHaveProperty('count');
  });

  it('a phone gets the short list with sign-out or lock last, admin just before it', () => {
    expect(keys(inputs({ form: 'phone', adminUrl: 'https://hub.local/' }))).toEqual([
      'routeClock',
      'routeCount',
      'closeShift',
      'trainingEnable',
      'openAdmin',
      'lock',
    ]);
    expect(keys(inputs({ form: 'phone', ports: new Set(), lockable: false }))).toEqual(['signOut']);
  });
});
