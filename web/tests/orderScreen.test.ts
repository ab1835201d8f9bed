import { beforeAll, describe, expect, it } from 'vitest';
import { type OrderState, lockCheck, totals } from '../src/core/orders';
import type { Level } from '../src/core/permissions';
import { DISCOUNT_CHECK, DISCOUNT_LINE, orderAccess } from '../src/orders/access';
import { guestChoices, guestMaximum, stepGuests } from '../src/orders/guestCount';
import { type CheckRow, checkRows, minusOf, plusOf, removeOf, sendLabel, sendView } from '../src/orders/checkRows';
import { PreparedMenu, dishCards, type ModifierGroup } from '../src/orders/menu';
import { chosenModifiers, missingRequired, toggleModifier } from '../src/orders/modifierChoice';
import { OpenOrders } from '../src/orders/openOrders';
import { OrderDesk } from '../src/orders/orderDesk';
import { currentPercentBp, discountOpen, openTableStep } from '../src/orders/orderSteps';
import type { MenuItemRow } from '../src/store/store';
import { useCore } from './coreFixture';

useCore();

const WAITER = 'w1';
const name = (uz: string, en = uz) => ({ uz, en });

const DONENESS: ModifierGroup = {
  id: 'g-done',
  name: name('Pishirish darajasi', 'Doneness'),
  required: true,
  minSelect: 1,
  maxSelect: 1,
  modifiers: [
    { id: 'rare', name: name('Chala', 'Rare'), price: 0 },
    { id: 'well', name: name('Yaxshi', 'Well done'), price: 0 },
  ],
};
const EXTRAS: ModifierGroup = {
  id: 'g-extra',
  name: name('Qoʻshimchalar', 'Extras'),
  required: false,
  minSelect: 0,
  maxSelect: 2,
  modifiers: [
    { id: 'cheese', name: name('Pishloq', 'Cheese'), price: 500_000 },
    { id: 'sauce', name: name('Sous', 'Sauce'), price: 300_000 },
    { id: 'bread', name: name('Non', 'Bread'), price: 200_000 },
  ],
};

const dish = (id: string, categoryId: string, price: number, extra: Partial<MenuItemRow> = {}): MenuItemRow => ({
  id,
  categoryId,
  name: name(`uz-${id}`, `en-${id}`),
  price,
  taxRateBp: 1200,
  courseNo: 1,
  ...extra,
});

const menu = () =>
  new PreparedMenu({
    categories: [
      { id: 'salads', name: name('Salatlar', 'Salads'), sortOrder: 1 },
      { id: 'grill', name: name('Kaboblar', 'Kebabs'), sortOrder: 2 },
    ],
    items: [
      dish('achichuk', 'salads', 2_200_000),
      dish('caesar', 'salads', 5_200_000, { stopped: true, stopReason: 'No lettuce' }),
      dish('steak', 'grill', 12_000_000, { modifierGroupIds: ['g-done', 'g-extra'], courseNo: 2 }),
      dish('shashlik', 'grill', 3_000_000),
    ],
    modifierGroups: [DONENESS, EXTRAS].map((g) => ({ ...g })),
    channelPrices: { takeaway: { achichuk: 2_000_000 } },
  });
let MENU: PreparedMenu;
beforeAll(() => {
  MENU = menu();
});

// A waiter's table with the desk that taps on it.
function table() {
  const pushed: string[] = [];
  const orders = new OpenOrders(
    {},
    {
      push: (...events) => void pushed.push(...events.map((e) => e.type)),
      get pushed() {
        return pushed.length;
      },
    },
  );
  let n = 0;
  const desk = new OrderDesk({
    orders,
    menu: () => MENU,
    tables: () => [{ id: 't5', label: '5', areaId: 'hall', joinable: true }],
    context: () => ({ employeeId: WAITER, clockOffsetMs: 0 }),
    gaps: () => ({ '2': 10 }),
    newId: () => `id-${++n}`,
  });
  orders.apply(
    openTableStep(
      {
        orderId: 'o1',
        checkId: 'c1',
        tableIds: ['t5'],
        guestCount: 3,
        openedAt: 0,
        serverId: WAITER,
        serviceChargeBp: 0,
      },
      { employeeId: WAITER },
    ),
  );
  const state = () => orders.order('o1')!;
  const row = (dishId: string, status = 'new'): CheckRow =>
    checkRows(state()).find((r) => r.menuItemId === dishId && r.status === status)!;
  return { orders, desk, pushed, state, row };
}

describe('dish cards', () => {
  const query = {
    category: 'salads',
    search: '',
    channel: 'dine_in' as const,
    nameOf: (n: { en?: string }) => n.en ?? '',
  };

  it('show the channel price, the stop reason, the count on the order and the required choice', () => {
    const t = table();
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    expect(dishCards(MENU, t.state(), query)).toEqual([
      { id: 'achichuk', name: 'en-achichuk', price: 2_200_000, soldOut: false, count: 2 },
      { id: 'caesar', name: 'en-caesar', price: 5_200_000, soldOut: true, soldOutReason: 'No lettuce', count: 0 },
    ]);
    expect(dishCards(MENU, t.state(), { ...query, channel: 'takeaway' })[0].price).toBe(2_000_000);
    expect(dishCards(MENU, t.state(), { ...query, category: 'grill' })[0]).toMatchObject({
      id: 'steak',
      hint: 'Doneness',
    });
  });

  it.each([
    ['a one-letter search keeps the category', 's', ['achichuk', 'caesar']],
    ['two letters search every category by the shown name', 'SH', ['shashlik']],
    ['no match finds nothing', 'zz', []],
  ])('%s', (_, search, ids) => {
    expect(dishCards(MENU, { lines: [] }, { ...query, search }).map((c) => c.id)).toEqual(ids);
  });
});

describe('the modifier choice', () => {
  it('replaces a single choice, keeps a required one, and stops a multiple choice at its maximum', () => {
    let chosen = toggleModifier({}, DONENESS, 'rare');
    chosen = toggleModifier(chosen, DONENESS, 'well');
    expect(chosen['g-done']).toEqual(['well']);
    expect(toggleModifier(chosen, DONENESS, 'well')).toBe(chosen);
    for (const id of ['cheese', 'sauce', 'bread']) chosen = toggleModifier(chosen, EXTRAS, id);
    expect(chosen['g-extra']).toEqual(['cheese', 'sauce']);
    expect(toggleModifier(chosen, EXTRAS, 'cheese')['g-extra']).toEqual(['sauce']);
  });

  it('is incomplete while a required group is empty, and names the line in the main language', () => {
    expect(missingRequired([DONENESS, EXTRAS], toggleModifier({}, EXTRAS, 'sauce'))).toBe(true);
    const chosen = toggleModifier(toggleModifier({}, EXTRAS, 'sauce'), DONENESS, 'rare');
    expect(missingRequired([DONENESS, EXTRAS], chosen)).toBe(false);
    expect(chosenModifiers([DONENESS, EXTRAS], chosen)).toEqual([
      { modifierId: 'rare', groupId: 'g-done', name: 'Chala', price: 0 },
      { modifierId: 'sauce', groupId: 'g-extra', name: 'Sous', price: 300_000 },
    ]);
  });
});

describe('the guest-count sheet', () => {
  it.each([
    [undefined, 12, null],
    [4, 4, null],
    [50, 12, { min: 13, max: 50 }],
  ])('seats %s: buttons up to %s, stepper %j', (seats, buttons, stepper) => {
    const choices = guestChoices(guestMaximum(seats));
    expect(choices.buttons).toEqual(Array.from({ length: buttons }, (_, i) => i + 1));
    expect(choices.stepper).toEqual(stepper);
  });

  it('keeps the stepper within 13 and the maximum', () => {
    expect(stepGuests({ min: 13, max: 50 }, 13, -1)).toBe(13);
    expect(stepGuests({ min: 13, max: 50 }, 50, 1)).toBe(50);
  });
});

describe('rows with "+" and "−"', () => {
  it('tapping a dish twice gives one row 2 ×, and "−" takes the last portion back without approval', () => {
    const t = table();
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    expect(t.row('achichuk').qty).toBe(2);
    expect(minusOf(t.row('achichuk'), false)).toEqual({ kind: 'void', lineIds: ['id-2'], stage: 'pre_send' });
    t.desk.change('o1', [minusOf(t.row('achichuk'), false)]);
    expect(t.row('achichuk').qty).toBe(1);
    expect(t.pushed).toEqual(['order.created', 'order.line_added', 'order.line_added', 'order.line_voided']);
  });

  it('"+" on a new row raises its last quantity; "−" lowers it, and removal needing approval opens the dialog', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.change('o1', plusOf(t.row('shashlik')));
    t.desk.change('o1', plusOf(t.row('shashlik')));
    expect(t.state().lines.map((l) => l.qty)).toEqual([3]);
    expect(minusOf(t.row('shashlik'), true)).toEqual({ kind: 'qty', lineId: 'id-1', qty: 2 });
    t.desk.change('o1', [{ kind: 'qty', lineId: 'id-1', qty: 1 }]);
    expect(minusOf(t.row('shashlik'), true)).toEqual({ kind: 'voidDialog', lineIds: ['id-1'], stage: 'pre_send' });
    expect(removeOf(t.row('shashlik'), false)).toEqual({ kind: 'void', lineIds: ['id-1'], stage: 'pre_send' });
    expect(t.pushed.slice(2)).toEqual(['order.line_qty_changed', 'order.line_qty_changed', 'order.line_qty_changed']);
  });

  it('"+" on a sent row adds a new unsent line in a row of its own; "−" on it opens the void dialog', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    expect(t.desk.send('o1')).toBe(true);
    const sent = t.row('shashlik', 'sent');
    expect(plusOf(sent)).toEqual([{ kind: 'again', lineId: 'id-1' }]);
    t.desk.change('o1', plusOf(sent));
    expect(checkRows(t.state()).map((r) => [r.status, r.qty])).toEqual([
      ['sent', 1],
      ['new', 1],
    ]);
    expect(t.state().lines[1]).toMatchObject({ menuItemId: 'shashlik', unitPrice: 3_000_000, status: 'new' });
    expect(minusOf(t.row('shashlik', 'sent'), false)).toEqual({
      kind: 'voidDialog',
      lineIds: ['id-1'],
      stage: 'post_send',
    });
  });

  it('a voided portion is voided once: a later answer for it sends nothing', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.send('o1');
    expect(
      t.desk.voidLines('o1', ['id-1'], { stage: 'post_send', reason: 'reasonQualityIssue', authorizedBy: 'm1' }),
    ).toBe(true);
    expect(
      t.desk.voidLines('o1', ['id-1'], { stage: 'post_send', reason: 'reasonQualityIssue', authorizedBy: 'm1' }),
    ).toBe(false);
    expect(t.pushed.filter((e) => e === 'order.line_voided')).toHaveLength(1);
  });
});

describe('send to kitchen', () => {
  it('counts what goes now and lists the courses put on a timer', () => {
    const t = table();
    const now = Date.parse('2026-12-14T12:00:00Z');
    expect(sendView(t.state(), { '2': 10 }, now)).toEqual({ count: 0, enabled: false, timers: [] });
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    t.desk.change('o1', plusOf(t.row('achichuk')));
    t.desk.addDish('o1', 'steak', [{ modifierId: 'rare', groupId: 'g-done', name: 'Chala', price: 0 }], 'auto');
    const view = sendView(t.state(), { '2': 10 }, now);
    expect(view).toEqual({ count: 2, enabled: true, timers: [{ courseNo: 2, minutes: 10 }] });
    expect(sendLabel('Send to kitchen', view.count)).toBe('Send to kitchen · 2');
    expect(sendLabel('Send to kitchen', 0)).toBe('Send to kitchen');
  });

  it('fires the first course, schedules the second, and then has nothing left to send', () => {
    const t = table();
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    t.desk.addDish('o1', 'steak', [], 'auto');
    expect(t.desk.send('o1')).toBe(true);
    expect(t.pushed.slice(3).sort()).toEqual(['course.scheduled', 'order.fired']);
    const state: OrderState = t.state();
    expect(state.lines.map((l) => l.status)).toEqual(['sent', 'new']);
    expect(sendView(state, {}, Date.now()).enabled).toBe(false);
    expect(t.desk.send('o1')).toBe(false);
  });

  it('fires a waiting course once its timer is due, and only once', () => {
    const t = table();
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    t.desk.addDish('o1', 'steak', [], 'auto');
    const sentAt = Date.now();
    t.desk.send('o1');
    expect(t.desk.fireDueCourses(sentAt + 9 * 60_000)).toBe(0);
    expect(t.desk.fireDueCourses(sentAt + 11 * 60_000)).toBe(1);
    expect(t.desk.fireDueCourses(sentAt + 12 * 60_000)).toBe(0);
    expect(t.state().lines.map((l) => l.status)).toEqual(['sent', 'sent']);
    expect(t.pushed.filter((e) => e === 'course.fired')).toHaveLength(1);
  });
});

describe('takeaway', () => {
  it("opens without a table for the customer's name, with the takeaway prices and no station routing", () => {
    const t = table();
    const orderId = t.desk.openTakeaway('  Aziza   opa ', WAITER, 'T01-000007');
    const order = t.orders.order(orderId)!;
    expect(order).toMatchObject({
      tableIds: [],
      guestCount: 1,
      takeaway: { label: 'Aziza opa' },
      note: 'Aziza opa',
      orderNumber: 'T01-000007',
    });
    t.desk.addDish(orderId, 'achichuk', [], 'auto');
    expect(t.orders.order(orderId)!.lines[0]).toMatchObject({ unitPrice: 2_000_000 });
    expect(t.pushed.slice(-2)).toEqual(['order.created', 'order.line_added']);
  });
});

describe('check discount', () => {
  it('sets a percent on the open check, removes it with 0, and sends nothing for the same percent', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    expect(currentPercentBp(t.state())).toBe(0);
    expect(t.desk.discount('o1', 0, 'm1')).toBe(false);
    expect(t.desk.discount('o1', 1_000, 'm1')).toBe(true);
    expect(currentPercentBp(t.state())).toBe(1_000);
    expect(totals(t.state()).check_discount_total).toBe(300_000);
    expect(t.desk.discount('o1', 1_000, 'm1')).toBe(false);
    expect(t.desk.discount('o1', 0, 'm1')).toBe(true);
    expect(currentPercentBp(t.state())).toBe(0);
    expect(t.pushed.filter((e) => e === 'order.discounted')).toHaveLength(2);
  });

  it('is locked once the check is no longer open', () => {
    const t = table();
    const locked = lockCheck(t.state(), 'c1');
    expect(discountOpen(t.state())).toBe(true);
    expect(discountOpen(locked)).toBe(false);
  });

  it.each([
    ['allow', 'allow', false],
    ['require_pin', 'deny', false],
    ['deny', 'require_owner', true],
  ] as const)('check %s, line %s: denied for the role is %s', (check, line, denied) => {
    const levels: Record<string, Level> = { [DISCOUNT_CHECK]: check, [DISCOUNT_LINE]: line };
    expect(orderAccess((p) => levels[p] ?? 'allow').discountDenied).toBe(denied);
  });
});
