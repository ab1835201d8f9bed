import { describe, expect, it } from 'vitest';
import type { Locale } from '../src/core/locale';
import { type OrderState, emptyOrder, lockCheck, sharesMode, withServer, withShares } from '../src/core/orders';
import { sharesAccessOf } from '../src/orders/access';
import { addServerStep, addingLock, serverPinAccepted, serversToAdd } from '../src/orders/servers';
import {
  evenSplit,
  manualShares,
  parsePercent,
  percentText,
  proposal,
  sentReason,
  sharesPlan,
  sharesStep,
  typed,
} from '../src/orders/shares';
import { useCore } from './coreFixture';

useCore();

const CONTEXT = { employeeId: 'w1', clockOffsetMs: 0 };
const order = (...extra: string[]): OrderState =>
  extra.reduce((s, id) => withServer(s, id), emptyOrder('o1', 'c1', ['t1'], 2, 0, 'w1'));

describe('percent fields', () => {
  it.each([
    ['70', 7000],
    ['33,5', 3350],
    ['33.33', 3333],
    [' 100 ', 10000],
    ['0', 0],
    ['0,05', 5],
    ['100.01', null],
    ['101', null],
    ['33.333', null],
    ['33,', null],
    ['-5', null],
    ['', null],
    ['1e2', null],
  ])('%j → %j bp', (text, bp) => expect(parsePercent(text)).toBe(bp));

  it.each<[number, Locale, string]>([
    [7000, 'uz', '70'],
    [3350, 'ru', '33,5'],
    [3350, 'en', '33.5'],
    [3333, 'uz', '33,33'],
    [5, 'uz', '0,05'],
    [10000, 'en', '100'],
  ])('%j bp in %s reads %j, and reads back', (bp, locale, text) => {
    expect(percentText(bp, locale)).toBe(text);
    expect(parsePercent(text)).toBe(bp);
  });
});

describe('splitting 100 %', () => {
  it.each([
    [
      ['a', 'b'],
      [5000, 5000],
    ],
    [
      ['a', 'b', 'c'],
      [3334, 3333, 3333],
    ],
    [
      ['a', 'b', 'c', 'd'],
      [2500, 2500, 2500, 2500],
    ],
    [
      ['a', 'b', 'c', 'd', 'e', 'f'],
      [1667, 1667, 1667, 1667, 1666, 1666],
    ],
  ])('%j share evenly, the remainder to the first', (ids, bps) => {
    expect(evenSplit(ids).map((s) => s.share_bp)).toEqual(bps);
    expect(evenSplit(ids).map((s) => s.employee_id)).toEqual(ids);
  });

  it.each([
    ['no split in force', undefined, [3334, 3333, 3333]],
    ['the split in force', { a: 2000, b: 5000, c: 3000 }, [2000, 5000, 3000]],
    ['a split that misses a server', { a: 6000, b: 4000 }, [3334, 3333, 3333]],
  ])('manual mode starts from %s', (_, current, bps) => {
    expect(proposal(['a', 'b', 'c'], current).map((s) => s.share_bp)).toEqual(bps);
  });

  it.each([
    ['two servers: typing one fills the other', ['a', 'b'], 'a', '70', { a: '70', b: '30' }],
    ['with decimals', ['a', 'b'], 'b', '33,5', { a: '66,5', b: '33,5' }],
    ['an unfinished number leaves the other', ['a', 'b'], 'a', '33,', { a: '33,', b: '50' }],
    ['three servers fill nothing', ['a', 'b', 'c'], 'a', '70', { a: '70', b: '50', c: '50' }],
  ])('%s', (_, sharers, id, text, fields) => {
    const start = Object.fromEntries(sharers.map((s) => [s, '50']));
    expect(typed(start, sharers, id, text, 'uz')).toEqual(fields);
  });

  it.each([
    ['adds up to 100 %', { a: '70', b: '30' }, [7000, 3000]],
    ['with both separators', { a: '33,33', b: '66.67' }, [3333, 6667]],
    ['short of 100 %', { a: '70', b: '29,99' }, null],
    ['over 100 %', { a: '70', b: '31' }, null],
    ['a field that is not a percent', { a: '70', b: 'x' }, null],
    ['a field missing', { a: '100' }, null],
  ])('a manual split %s', (_, fields, bps) => {
    expect(manualShares(['a', 'b'], fields)?.map((s) => s.share_bp) ?? null).toEqual(bps);
  });
});

describe('saving the shares', () => {
  const AB = ['a', 'b'];
  it.each([
    ['one server', ['a'], undefined, 'manual', { a: '100' }, 'needTwo'],
    ['equal while equal', AB, undefined, 'equal', {}, 'unchanged'],
    ['back to equal', AB, { a: 7000, b: 3000 }, 'equal', {}, { shares: null }],
    ['a first manual split', AB, undefined, 'manual', { a: '70', b: '30' }, { shares: [7000, 3000] }],
    ['an even manual split over equal shares', AB, undefined, 'manual', { a: '50', b: '50' }, { shares: [5000, 5000] }],
    ['the split in force again', AB, { a: 7000, b: 3000 }, 'manual', { a: '70', b: '30' }, 'unchanged'],
    ['a changed split', AB, { a: 7000, b: 3000 }, 'manual', { a: '60', b: '40' }, { shares: [6000, 4000] }],
    ['a split off 100 %', AB, undefined, 'manual', { a: '60', b: '30' }, 'invalid'],
  ] as const)('%s', (_, sharers, current, mode, fields, want) => {
    const plan = sharesPlan(sharers, current, mode, fields);
    const got = typeof plan === 'object' ? { shares: plan.shares?.map((s) => s.share_bp) ?? null } : plan;
    expect(got).toEqual(want);
  });

  it.each([
    ['Koʻproq ishlagan', '', 'Koʻproq ishlagan'],
    ['Boshqa', '  kechki smena  ', 'Boshqa: kechki smena'],
    ['Other', '   ', 'Other'],
  ])('reason %j with note %j is sent as %j', (reason, note, sent) => expect(sentReason(reason, note)).toBe(sent));

  it.each([
    ['allow', 'edit'],
    ['require_pin', 'pin'],
    ['require_owner', 'view'],
    ['deny', 'view'],
  ] as const)('level %s gives shares access %s', (level, access) => expect(sharesAccessOf(level)).toBe(access));
});

describe('the shares step', () => {
  const two = () => order('w2');
  it.each([
    ['a valid split', two, [7000, 3000], 'More work', true],
    ['a split off 100 %', two, [7000, 2000], 'More work', false],
    ['no reason', two, [7000, 3000], '  ', false],
    ['equal while equal', two, null, 'Back', false],
    ['back to equal', () => withShares(two(), evenSplit(['w1', 'w2']).reverse()), null, 'Back', true],
  ] as const)('%s: an event %s', (_, start, bps, reason, sent) => {
    const state = start();
    const shares = bps && ['w1', 'w2'].map((id, i) => ({ employee_id: id, share_bp: bps[i] }));
    const step = sharesStep(state, shares, reason, 'm1', CONTEXT);
    expect(step !== null).toBe(sent);
    if (!step) return;
    expect(step.events).toHaveLength(1);
    expect(step.events[0].type).toBe('order.server_shares_set');
    expect(step.events[0].payload).toEqual({ shares, reason: reason.trim(), authorized_by: 'm1' });
    expect(sharesMode(step.state)).toBe(shares ? 'manual' : 'equal');
  });
});

describe('adding a server', () => {
  const people = [
    { id: 'w1', name: 'Jasur', role: 'waiter', isServer: true },
    { id: 'w2', name: 'Bekzod', role: 'waiter' },
    { id: 'm1', name: 'Dilnoza', role: 'manager', isServer: false },
    { id: 'b1', name: 'Ali', role: 'bartender', isServer: true },
    { id: 'w3', name: 'Olim', role: 'waiter', isServer: false },
  ];

  it('offers the staff who serve and are not on the order', () => {
    expect(serversToAdd(order(), people).map((p) => p.id)).toEqual(['w2', 'b1']);
    expect(serversToAdd(order('w2'), people).map((p) => p.id)).toEqual(['b1']);
  });

  it.each([
    ['an open order', () => order('w2'), null],
    ['four servers', () => order('w2', 'w3', 'w4'), 'full'],
    ['a locked check', () => lockCheck(order(), 'c1'), 'paid'],
  ] as const)('%s: adding is %s', (_, state, lock) => expect(addingLock(state())).toBe(lock));

  it.each([
    ['their own PIN', 'w2', true],
    ['a manager’s PIN', 'm1', true],
    ['another waiter’s PIN', 'w1', false],
    ['a PIN nobody has', null, false],
  ])('%s confirms adding: %s', (_, holder, ok) =>
    expect(serverPinAccepted(holder, 'w2', (id) => id === 'm1')).toBe(ok),
  );

  it.each([
    ['a new server', () => order(), 'w2', true],
    ['someone already on it', () => order('w2'), 'w2', false],
    ['a fifth server', () => order('w2', 'w3', 'w4'), 'w5', false],
    ['a locked check', () => lockCheck(order(), 'c1'), 'w2', false],
  ] as const)('%s: order.server_added %s', (_, state, id, sent) => {
    const step = addServerStep(state(), id, CONTEXT);
    expect(step !== null).toBe(sent);
    if (!step) return;
    expect(step.events.map((e) => [e.type, e.payload])).toEqual([
      ['order.server_added', { employee_id: id, role: 'server' }],
    ]);
    expect(step.state.servers).toContain(id);
  });

  it('a new server ends a split by hand', () => {
    const split = withShares(order('w2'), [
      { employee_id: 'w1', share_bp: 7000 },
      { employee_id: 'w2', share_bp: 3000 },
    ]);
    expect(sharesMode(split)).toBe('manual');
    expect(sharesMode(addServerStep(split, 'w3', CONTEXT)!.state)).toBe('equal');
  });
});
