import { describe, expect, it } from 'vitest';
import type { EventContext } from '../src/core/events';
import { type OrderState, addLine, emptyOrder, lockCheck, replayOrders } from '../src/core/orders';
import type { Level } from '../src/core/permissions';
import { guestLookup } from '../src/hub/guestLookup';
import { orderAccess } from '../src/orders/access';
import { guestOfAnswer, guestPhoneDigits, guestStep } from '../src/orders/guestLink';
import {
  EMPTY_FORM,
  banquetForm,
  formatLineQty,
  lineOfForm,
  manualLineStep,
  manualName,
  priceText,
  priceTiyin,
  quantityOf,
} from '../src/orders/manualLine';
import { useCore } from './coreFixture';
import { SyncHub, hubError } from './syncHub';

useCore();

const CONTEXT: EventContext = { employeeId: 'e-cashier', now: () => 1_765_584_000_000 };
const order = (): OrderState => emptyOrder('o1', 'c1', ['t1'], 2, 1_765_584_000_000, 'w1');

describe('the guest phone', () => {
  it.each([
    ['+998 (90) 123-45-67', '998901234567'],
    ['901234567', '901234567'],
    ['90 123 45 6', null],
    ['1234567890123456', null],
    ['123456789012345', '123456789012345'],
    ['', null],
    ['tel: nine', null],
  ])('%j → %j', (typed, digits) => expect(guestPhoneDigits(typed)).toBe(digits));
});

describe('the lookup answer', () => {
  const nodira = { id: 'g1', name: 'Nodira', alerts: [{ kind: 'allergy', text: 'Yeryongʻoq' }] };
  it.each([
    ['a guest', { guest: nodira }, nodira],
    ['no guest', { guest: null }, null],
    ['only the known fields are kept', { guest: { ...nodira, phone: '998901234567' } }, nodira],
    ['no guest field', {}, undefined],
    ['not an object', 'guest', undefined],
    ['a guest without id', { guest: { name: 'N', alerts: [] } }, undefined],
    ['alerts not a list', { guest: { id: 'g1', name: 'N', alerts: 'none' } }, undefined],
    ['an alert without text', { guest: { id: 'g1', name: 'N', alerts: [{ kind: 'allergy' }] } }, undefined],
  ])('%s', (_, answer, guest) => expect(guestOfAnswer(answer)).toEqual(guest));
});

describe('the guest lookup at the hub', () => {
  const NODIRA = { id: 'g1', name: 'Nodira', alerts: [] };
  const lookup = (hub: SyncHub, o: { online?: boolean; token?: string | null } = {}) =>
    guestLookup({
      baseUrl: 'http://hub',
      online: () => o.online ?? true,
      token: () => (o.token === undefined ? 'staff-token' : o.token),
      transport: hub.transport,
    })('998901234567');

  it('asks by the digits with the staff session and answers the guest', async () => {
    const hub = new SyncHub().on('GET', '/guests/lookup', { body: { guest: NODIRA } });
    expect(await lookup(hub)).toEqual({ kind: 'found', guest: NODIRA });
    expect(hub.requests[0].path).toBe('/guests/lookup?phone=998901234567');
    expect(hub.requests[0].headers.authorization).toBe('Bearer staff-token');
  });

  it.each([
    ['no guest', { online: true }, { body: { guest: null } }, { kind: 'none' }],
    [
      'offline by the link',
      { online: false },
      { body: { guest: NODIRA } },
      { kind: 'error', error: 'guestNeedsOnline' },
    ],
    ['no session', { token: null }, { body: { guest: NODIRA } }, { kind: 'error', error: 'shiftNeedsSession' }],
    ['network failure', {}, new TypeError('fetch failed'), { kind: 'error', error: 'guestNeedsOnline' }],
    ['session refused', {}, hubError(401, 'UNAUTHORIZED'), { kind: 'error', error: 'shiftNeedsSession' }],
    ['other refusal', {}, hubError(400, 'VALIDATION'), { kind: 'error', error: 'serverUnreachable' }],
    ['not JSON', {}, { text: '<html>' }, { kind: 'error', error: 'serverUnreachable' }],
    ['wrong shape', {}, { body: { guests: [] } }, { kind: 'error', error: 'serverUnreachable' }],
  ] as const)('%s', async (_, o, answer, expected) => {
    const hub = new SyncHub().on('GET', '/guests/lookup', answer as never);
    expect(await lookup(hub, o)).toEqual(expected);
  });

  it('asks nothing while offline or without a session', async () => {
    const hub = new SyncHub().on('GET', '/guests/lookup', { body: { guest: null } });
    await lookup(hub, { online: false });
    await lookup(hub, { token: null });
    expect(hub.requests).toHaveLength(0);
  });
});

describe('linking a guest', () => {
  it('sends the id only, and detaching sends none; the same guest again sends nothing', () => {
    const linked = guestStep(order(), 'g1', CONTEXT)!;
    expect(linked.state.guestId).toBe('g1');
    expect(linked.events.map((e) => [e.type, e.payload])).toEqual([['order.guest_set', { guest_id: 'g1' }]]);
    expect(guestStep(linked.state, 'g1', CONTEXT)).toBeNull();
    const detached = guestStep(linked.state, null, CONTEXT)!;
    expect(detached.state.guestId).toBeUndefined();
    expect(detached.events[0].payload).toEqual({});
  });
});

describe('the manual line form', () => {
  it.each([
    ['1', 1],
    ['2,5', 2.5],
    ['0.125', 0.125],
    [' 12 ', 12],
    ['999999,999', 999_999.999],
    ['0', null],
    ['0,000', null],
    ['1234567', null],
    ['1,2345', null],
    ['1.', null],
    [',5', null],
    ['-1', null],
    ['1 000', null],
    ['', null],
  ])('quantity %j → %j', (typed, qty) => expect(quantityOf(typed)).toBe(qty));

  it.each([
    ['25000', 2_500_000],
    ['25 000', 2_500_000],
    ['25\u00A0000', 2_500_000],
    ['1,5', 150],
    ['0.05', 5],
    ['999999999999', 99_999_999_999_900],
    ['0', null],
    ['0,00', null],
    ['1000000000000', null],
    ['1,234', null],
    ['-5', null],
    ['abc', null],
    ['', null],
  ])('price %j → %j tiyin', (typed, tiyin) => expect(priceTiyin(typed)).toBe(tiyin));

  it.each([
    [2_500_000, '25000'],
    [150, '1,50'],
    [5, '0,05'],
  ])('a banquet price of %d tiyin starts the form as %j', (tiyin, text) => {
    expect(priceText(tiyin)).toBe(text);
    expect(priceTiyin(text)).toBe(tiyin);
  });

  it.each([
    ['  Zal ijarasi  ', 'Zal ijarasi'],
    ['x'.repeat(120), 'x'.repeat(120)],
    ['x'.repeat(121), null],
    ['   ', null],
  ])('name %j → %j', (typed, name) => expect(manualName(typed)).toBe(name));

  it.each([
    [2.5, '2,5'],
    [0.125, '0,125'],
    [3, '3'],
  ])('a quantity of %d shows as %j', (qty, text) => expect(formatLineQty(qty, 'uz')).toBe(text));
});

describe('the form with a banquet amount', () => {
  const HALL = {
    ref: 'bq:hall_fee',
    kind: 'hall_fee',
    name: 'Zal',
    qty: 1,
    unitPrice: 50_000_000,
    taxRateBp: 1_200,
  } as const;
  it.each([
    ['priced', HALL, { name: 'Zal', price: '500000', qty: '1', taxRateBp: 1_200, customRef: 'bq:hall_fee' }],
    [
      'without a price, a part of a unit and another rate',
      { ...HALL, ref: 'bq:line:7', kind: 'free_text', qty: 2.5, unitPrice: null, taxRateBp: 1_500 },
      { name: 'Zal', price: '', qty: '2.5', taxRateBp: 1_200, customRef: 'bq:line:7' },
    ],
  ] as const)('%s', (_, item, form) => expect(banquetForm(item)).toEqual(form));

  it('makes a line with its reference once every field is right', () => {
    const noPrice = banquetForm({ ...HALL, unitPrice: null });
    expect(lineOfForm(noPrice)).toBeNull();
    expect(lineOfForm({ ...noPrice, price: '450 000' })).toEqual({
      name: 'Zal',
      unitPrice: 45_000_000,
      qty: 1,
      taxRateBp: 1_200,
      customRef: 'bq:hall_fee',
    });
    expect(lineOfForm(EMPTY_FORM)).toBeNull();
    expect(lineOfForm({ ...EMPTY_FORM, name: 'Gul', price: '1', qty: '0' })).toBeNull();
  });
});

describe('adding a manual line', () => {
  const LINE = { name: 'Zal ijarasi', unitPrice: 50_000_000, qty: 2.5, taxRateBp: 0, customRef: 'bq:hall_fee' };

  it('goes on the first open check as sent, and the event replays to the same line', () => {
    let s = addLine(order(), {
      lineId: 'l1',
      menuItemId: 'm1',
      name: 'Osh',
      unitPrice: 4_500_000,
      taxRateBp: 1_200,
    }).state;
    const step = manualLineStep(s, LINE, 'l2', CONTEXT)!;
    const line = step.state.lines.find((l) => l.lineId === 'l2')!;
    expect(line).toMatchObject({ status: 'sent', custom: true, qty: 2.5, checkId: 'c1', customRef: 'bq:hall_fee' });
    expect(step.events.map((e) => [e.type, e.payload])).toEqual([
      [
        'order.custom_line_added',
        {
          line_id: 'l2',
          name: 'Zal ijarasi',
          qty: 2.5,
          unit_price: 50_000_000,
          tax_rate_bp: 0,
          check_id: 'c1',
          custom_ref: 'bq:hall_fee',
        },
      ],
    ]);
    s = replayOrders(step.events, { o1: s }).o1;
    expect(s.lines.find((l) => l.lineId === 'l2')).toEqual(line);
  });

  it('adds nothing when no check is open', () => {
    expect(manualLineStep(lockCheck(order(), 'c1'), LINE, 'l2', CONTEXT)).toBeNull();
  });
});

describe('who may add a manual line', () => {
  it.each([
    ['allow', true],
    ['require_pin', false],
    ['deny', false],
  ] as const)('check.custom_line %s → %s', (level, allowed) => {
    const access = orderAccess((p) => (p === 'check.custom_line' ? level : ('allow' as Level)));
    expect(access.customLine).toBe(allowed);
  });
});
