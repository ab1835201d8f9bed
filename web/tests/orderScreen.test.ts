import { beforeAll, describe, expect, it } from 'vitest';
import type { PosEvent } from '../src/core/events';
import { type OrderState, lineTotals, lockCheck, replayOrders, totals } from '../src/core/orders';
import type { Level } from '../src/core/permissions';
import { COMP, DISCOUNT_CHECK, DISCOUNT_LINE, MOVE_LINE, orderAccess } from '../src/orders/access';
import { guestChoices, guestMaximum, stepGuests } from '../src/orders/guestCount';
import {
  type CheckRow,
  checkRows,
  courseGroups,
  lessOf,
  minusOf,
  plusOf,
  removeOf,
  sendLabel,
  sendView,
} from '../src/orders/checkRows';
import { PreparedMenu, dishCards, type ModifierGroup } from '../src/orders/menu';
import { chosenModifiers, missingRequired, toggleModifier } from '../src/orders/modifierChoice';
import { OpenOrders } from '../src/orders/openOrders';
import { OrderDesk } from '../src/orders/orderDesk';
import { guestBills } from '../src/orders/guestBill';
import { voidReasonRows, voidReasons } from '../src/orders/voidReasons';
import { textsFor } from '../src/i18n/texts';
import { moveTargets } from '../src/orders/moveTargets';
import {
  cancelOffered,
  currentPercentBp,
  discountOpen,
  kitchenLines,
  openTableStep,
  reasonFits,
  rowPercentBp,
  toGoMarkable,
  toGoNeedsApproval,
} from '../src/orders/orderSteps';
import type { MenuItemRow, TableRow } from '../src/store/store';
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
  const sent: PosEvent[] = [];
  const orders = new OpenOrders(
    {},
    {
      push: (...events) => {
        pushed.push(...events.map((e) => e.type));
        sent.push(...events);
      },
      get pushed() {
        return pushed.length;
      },
    },
  );
  let n = 0;
  const desk = new OrderDesk({
    orders,
    menu: () => MENU,
    tables: () => TABLES,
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
  return { orders, desk, pushed, sent, state, row };
}

const TABLES: TableRow[] = [
  { id: 't5', label: '5', areaId: 'hall', joinable: true },
  { id: 't9', label: '9', areaId: 'hall', joinable: true },
  { id: 't10', label: '10', areaId: 'hall', joinable: true },
  { id: 't12', label: '12', areaId: 'hall', joinable: true },
];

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

describe('the quantity stepper of a selected row', () => {
  it.each([
    ['one portion: "−" is not offered (Remove takes the row away)', [1], { kind: 'none' }],
    ['a last line of 3 goes down to 2', [3], { kind: 'qty', lineId: 'id-1', qty: 2 }],
    ['two lines of 1: the last line goes', [1, 1], { kind: 'void', lineIds: ['id-2'], stage: 'pre_send' }],
  ])('%s', (_, qtys, change) => {
    const t = table();
    for (const qty of qtys) {
      t.desk.addDish('o1', 'shashlik', [], 'auto');
      if (qty > 1) t.desk.change('o1', [{ kind: 'qty', lineId: `id-${t.state().lines.length}`, qty }]);
    }
    expect(lessOf(t.row('shashlik'), false)).toEqual(change);
  });

  it('takes a removal needing approval to the void dialog, and is not offered on a sent row', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    expect(lessOf(t.row('shashlik'), true)).toEqual({ kind: 'voidDialog', lineIds: ['id-2'], stage: 'pre_send' });
    t.desk.send('o1');
    expect(lessOf(t.row('shashlik', 'sent'), false)).toEqual({ kind: 'none' });
  });
});

describe('line discounts', () => {
  const payloads = (t: ReturnType<typeof table>) =>
    t.sent.filter((e) => e.type === 'order.line_discounted').map((e) => e.payload);

  it('sets a percent on every line of the row, skips lines that would not change, and 0 removes it', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.send('o1');
    t.desk.change('o1', plusOf(t.row('shashlik', 'sent')));
    t.desk.send('o1');
    const row = t.row('shashlik', 'sent');
    expect(row.lineIds).toHaveLength(2);
    expect(t.desk.lineDiscount('o1', row.lineIds, { type: 'percent', valueBp: 1_000 }, 'm1')).toBe(true);
    expect(payloads(t)).toEqual([
      { line_id: 'id-1', type: 'percent', value_bp: 1_000, authorized_by: 'm1' },
      { line_id: 'id-2', type: 'percent', value_bp: 1_000, authorized_by: 'm1' },
    ]);
    expect(lineTotals(t.state()).subtotal).toBe(5_400_000);
    const discounted = t.row('shashlik', 'sent');
    expect(rowPercentBp(discounted.source)).toBe(1_000);
    expect(t.desk.lineDiscount('o1', discounted.lineIds, { type: 'percent', valueBp: 1_000 }, 'm1')).toBe(false);
    expect(t.desk.lineDiscount('o1', discounted.lineIds, { type: 'percent', valueBp: 0 }, 'm1')).toBe(true);
    expect(payloads(t)).toHaveLength(4);
    expect(lineTotals(t.state()).subtotal).toBe(6_000_000);
  });

  it('takes an amount only on a single line and only with a reason of 3 to 200 characters', () => {
    const t = table();
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    const two = t.row('achichuk').lineIds;
    const amount = (reason: string) => ({ type: 'amount' as const, value: 1_000_000, reason });
    expect(t.desk.lineDiscount('o1', two, amount('Birthday'), 'm1')).toBe(false);
    expect(t.desk.lineDiscount('o1', ['id-1'], amount(' ab '), 'm1')).toBe(false);
    expect(t.desk.lineDiscount('o1', ['id-1'], amount('x'.repeat(201)), 'm1')).toBe(false);
    expect(t.desk.lineDiscount('o1', ['id-1'], amount('  Birthday '), 'm1')).toBe(true);
    expect(payloads(t)).toEqual([
      { line_id: 'id-1', type: 'amount', value: 1_000_000, reason: 'Birthday', authorized_by: 'm1' },
    ]);
    expect(rowPercentBp(t.state().lines[0])).toBe(-1);
    // The discounted line is a row of its own, with its own amount.
    expect(checkRows(t.state()).map((r) => r.amount)).toEqual([1_200_000, 2_200_000]);
  });

  it.each([
    ['3 characters', 'abc', true],
    ['200 characters', 'й'.repeat(200), true],
    ['2 characters after trimming', '  ab  ', false],
    ['201 characters', 'a'.repeat(201), false],
  ])('a reason of %s fits: %s', (_, text, fits) => {
    expect(reasonFits(text)).toBe(fits);
  });
});

describe('gifts', () => {
  it('gives a row as a gift with a reason, and takes it back without one', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    const ids = t.row('shashlik').lineIds;
    expect(t.desk.comp('o1', ids, true, 'no')).toBe(false);
    expect(t.desk.comp('o1', ids, true, ' Regular guest ', 'm1')).toBe(true);
    expect(totals(t.state()).grand_total).toBe(0);
    expect(t.state().lines.every((l) => l.status === 'new' && l.comped)).toBe(true);
    expect(t.desk.comp('o1', ids, true, 'Regular guest', 'm1')).toBe(false);
    expect(t.desk.comp('o1', ids, false, '')).toBe(true);
    expect(totals(t.state()).grand_total).toBe(6_000_000);
    expect(t.sent.filter((e) => e.type === 'order.line_comped').map((e) => e.payload)).toEqual([
      { line_id: 'id-1', comped: true, reason: 'Regular guest', authorized_by: 'm1' },
      { line_id: 'id-2', comped: true, reason: 'Regular guest', authorized_by: 'm1' },
      { line_id: 'id-1', comped: false },
      { line_id: 'id-2', comped: false },
    ]);
  });

  it('a gift row takes no percent discount on top', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.comp('o1', ['id-1'], true, 'Regular guest');
    expect(t.desk.lineDiscount('o1', ['id-1'], { type: 'percent', valueBp: 500 }, 'm1')).toBe(false);
  });
});

describe('the course of a row', () => {
  it('moves every new line of the row to the chosen course; a sent line keeps its course', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    expect(t.desk.lineCourse('o1', t.row('shashlik').lineIds, 3)).toBe(true);
    expect(t.state().lines.map((l) => l.courseNo)).toEqual([3, 3]);
    expect(t.sent.filter((e) => e.type === 'order.line_course_changed').map((e) => e.payload)).toEqual([
      { line_id: 'id-1', course_no: 3 },
      { line_id: 'id-2', course_no: 3 },
    ]);
    expect(t.desk.lineCourse('o1', t.row('shashlik').lineIds, 3)).toBe(false);
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    t.desk.send('o1');
    expect(t.desk.lineCourse('o1', [t.state().lines[2].lineId], 2)).toBe(false);
  });

  it('shows each course once, in course order, whatever order the dishes were taken in', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 3);
    t.desk.addDish('o1', 'achichuk', [], 1);
    t.desk.addDish('o1', 'shashlik', [], 1);
    t.desk.addDish('o1', 'achichuk', [], 3);
    const groups = courseGroups(checkRows(t.state()), true).map(([course, rows]) => [
      course,
      rows.map((r) => r.menuItemId),
    ]);
    expect(groups).toEqual([
      [1, ['achichuk', 'shashlik']],
      [3, ['shashlik', 'achichuk']],
    ]);
    expect(courseGroups(checkRows(t.state()), false)).toHaveLength(1);
    expect(courseGroups([], false)).toEqual([]);
  });
});

describe('moving dishes', () => {
  // A second table with its own order, opened by the same desk.
  const second = (t: ReturnType<typeof table>, tableId = 't9') =>
    t.desk.openTable({ tableIds: [tableId], guestCount: 2, openedAt: 0, serverId: WAITER, serviceChargeBp: 0 });

  it('moves the picked dishes to another order in one atomic event', () => {
    const t = table();
    const other = second(t);
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    t.desk.send('o1');
    const line = t.state().lines[0].lineId;
    expect(t.desk.moveToOrder('o1', [line], other, 'm1')).toBe(true);
    expect(t.state().lines.map((l) => l.menuItemId)).toEqual(['achichuk']);
    expect(t.orders.order(other)!.lines).toMatchObject([{ lineId: line, status: 'sent' }]);
    expect(t.sent.at(-1)).toMatchObject({
      type: 'order.lines_moved',
      aggregate_id: 'o1',
      payload: { line_ids: [line], to_order_id: other, authorized_by: 'm1' },
    });
  });

  it('moves nothing when one of the dishes may not move', () => {
    const t = table();
    const other = second(t);
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    t.desk.voidLines('o1', [t.state().lines[1].lineId], { stage: 'pre_send' });
    const before = t.pushed.length;
    expect(
      t.desk.moveToOrder(
        'o1',
        t.state().lines.map((l) => l.lineId),
        other,
      ),
    ).toBe(false);
    expect(t.pushed).toHaveLength(before);
    expect(t.state().lines).toHaveLength(2);
  });

  it('moving the only dish of an order takes the emptied order off the terminal', () => {
    const t = table();
    const other = second(t);
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    expect(t.desk.moveToOrder('o1', ['id-3'], other)).toBe(true);
    expect(t.orders.order('o1')).toBeUndefined();
    expect(t.orders.order(other)!.lines).toHaveLength(1);
    expect(t.sent.at(-1)!.payload).not.toHaveProperty('source_cancelled');
  });

  it('to a free table: a new order for one guest opens there first, then the dishes move to it', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    const opening = { tableIds: ['t12'], guestCount: 1, openedAt: 5, serverId: WAITER, serviceChargeBp: 1_000 };
    expect(t.desk.moveToTable('o1', ['id-1'], { ...opening, orderNumber: '000148' }, 'm1')).toBe(true);
    const [created, moved] = t.sent.slice(-2);
    expect(created).toMatchObject({
      type: 'order.created',
      payload: {
        table_ids: ['t12'],
        guest_count: 1,
        server_id: WAITER,
        order_number: '000148',
        service_charge_bp: 1_000,
      },
    });
    expect(created.payload).not.toHaveProperty('authorized_by');
    expect(moved).toMatchObject({
      type: 'order.lines_moved',
      aggregate_id: 'o1',
      payload: { line_ids: ['id-1'], to_order_id: created.aggregate_id, authorized_by: 'm1' },
    });
    expect(t.orders.order(created.aggregate_id)!.lines.map((l) => l.menuItemId)).toEqual(['shashlik']);
  });

  it('a move refused opens no order at the free table', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    const opening = { tableIds: ['t12'], guestCount: 1, openedAt: 5, serverId: WAITER, serviceChargeBp: 0 };
    expect(t.desk.moveToTable('o1', ['nope'], opening)).toBe(false);
    expect(Object.keys(t.orders.orders)).toEqual(['o1']);
  });

  it('onto a new check of the same order: the split by lines', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    expect(t.desk.split('o1', ['id-2'])).toBe(true);
    const state = t.state();
    expect(state.checks).toHaveLength(2);
    expect(state.lines.map((l) => l.checkId)).toEqual(['c1', state.checks[1].checkId]);
    expect(t.sent.at(-1)).toMatchObject({
      type: 'check.created',
      aggregate_id: state.checks[1].checkId,
      payload: { check_id: state.checks[1].checkId, line_ids: ['id-2'] },
    });
    // Two checks: the check discount is no longer offered.
    expect(discountOpen(state)).toBe(false);
  });

  it('"+" on a row of the new check adds the portion there, and the event says so', () => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    t.desk.send('o1');
    t.desk.split('o1', ['id-2']);
    const second = t.state().checks[1].checkId;
    t.desk.change('o1', plusOf(t.row('achichuk', 'sent')));
    expect(t.state().lines.at(-1)).toMatchObject({ menuItemId: 'achichuk', checkId: second, status: 'new' });
    expect(t.sent.at(-1)!.payload).toMatchObject({ check_id: second });
    // The hub's view, replayed from the same events, agrees.
    expect(replayOrders(t.sent)['o1'].lines.map((l) => l.checkId)).toEqual(t.state().lines.map((l) => l.checkId));
  });

  it('offers the other open orders in number order and the free tables that are not this order’s', () => {
    const t = table();
    const o10 = second(t, 't10');
    const o9 = second(t, 't9');
    const place = (o: OrderState) => `Table ${o.tableIds.join(' + ')}`;
    const targets = moveTargets(t.state(), t.orders.orders, TABLES, place, Date.now());
    expect(targets.orders).toEqual([
      { orderId: o9, label: 'Table t9' },
      { orderId: o10, label: 'Table t10' },
    ]);
    expect(targets.tables.map((x) => x.id)).toEqual(['t12']);
    // An order whose only check is locked for payment takes no dishes.
    const o9State = t.orders.order(o9)!;
    const locked = { ...t.orders.orders, [o9]: lockCheck(o9State, o9State.checks[0].checkId) };
    expect(moveTargets(t.state(), locked, TABLES, place, Date.now()).orders.map((o) => o.orderId)).toEqual([o10]);
  });
});

describe('to go', () => {
  it.each([
    ['a new dish, any level', 'new', 'deny', true, false],
    ['a sent dish, allowed', 'sent', 'allow', true, false],
    ['a sent dish, with a PIN', 'sent', 'pin', true, true],
    ['a sent dish, denied', 'sent', 'deny', false, true],
  ] as const)('%s: markable %s, approval %s', (_, status, level, markable, approval) => {
    const t = table();
    t.desk.addDish('o1', 'shashlik', [], 'auto');
    if (status === 'sent') t.desk.send('o1');
    const line = t.state().lines[0];
    expect(toGoMarkable(t.state(), line, level)).toBe(markable);
    expect(toGoNeedsApproval(t.state(), [line.lineId], level)).toBe(approval);
  });

  it('marks each line once, carries the approver, takes no service charge, and the mark comes off again', () => {
    const t = table();
    const opened = t.desk.openTable({
      tableIds: ['t9'],
      guestCount: 2,
      openedAt: 0,
      serverId: WAITER,
      serviceChargeBp: 1_000,
    });
    t.desk.addDish(opened, 'shashlik', [], 'auto');
    t.desk.addDish(opened, 'shashlik', [], 'auto');
    t.desk.send(opened);
    const ids = t.orders.order(opened)!.lines.map((l) => l.lineId);
    expect(totals(t.orders.order(opened)!).service_charge).toBe(600_000);
    expect(t.desk.toGo(opened, ids, true, 'm1')).toBe(true);
    expect(totals(t.orders.order(opened)!).service_charge).toBe(0);
    expect(toGoMarkable(t.orders.order(opened)!, t.orders.order(opened)!.lines[0], 'allow')).toBe(false);
    expect(t.desk.toGo(opened, ids, true, 'm1')).toBe(false);
    expect(t.desk.toGo(opened, ids, false)).toBe(true);
    expect(t.sent.filter((e) => e.type === 'order.line_takeaway_set').map((e) => e.payload)).toEqual([
      { line_id: ids[0], takeaway: true, authorized_by: 'm1' },
      { line_id: ids[1], takeaway: true, authorized_by: 'm1' },
      { line_id: ids[0], takeaway: false },
      { line_id: ids[1], takeaway: false },
    ]);
  });
});

describe('access to gifts and moves', () => {
  it.each([
    ['allow', 'allow', 'allow'],
    ['require_pin', 'require_pin', 'pin'],
    ['require_owner', 'deny', 'deny'],
  ] as const)('comp %s, move %s', (comp, move, moveStep) => {
    const levels: Record<string, Level> = { [COMP]: comp, [MOVE_LINE]: move };
    const access = orderAccess((p) => levels[p] ?? 'allow');
    expect(access.comp).toBe(comp === 'allow' ? 'allow' : comp === 'require_pin' ? 'pin' : 'deny');
    expect(access.move).toBe(moveStep);
  });
});

describe('guest bill', () => {
  const HEADER = { brand: '', table: '5', server: 'Aziz', number: 'LOC01-000147' };
  const text = (rows: { text: string }[]) => rows.map((r) => r.text.trimEnd());

  it('prints one paper per check that is not paid, each with its own rows and card totals', () => {
    const t = table();
    t.desk.addDish('o1', 'achichuk', [], 'auto'); // id-1
    t.desk.addDish('o1', 'achichuk', [], 'auto'); // id-2
    t.desk.addDish('o1', 'shashlik', [], 'auto'); // id-3
    t.desk.toGo('o1', ['id-3'], true);
    t.desk.lineDiscount('o1', ['id-1'], { type: 'percent', valueBp: 1_000 }, 'm1');
    t.desk.addDish('o1', 'shashlik', [], 'auto'); // id-4
    t.desk.change('o1', [{ kind: 'void', lineIds: ['id-4'], stage: 'pre_send' }]);
    expect(t.desk.split('o1', ['id-3'])).toBe(true);
    const bills = guestBills(t.state(), HEADER, new Date(2026, 0, 1, 13, 5).getTime(), 'en');
    expect(bills.map((b) => b.checkId)).toEqual(['c1', t.state().checks[1].checkId]);
    const [first, second] = bills.map((b) => text(b.rows));
    expect(first).toEqual(
      expect.arrayContaining([
        'Table: 5',
        'Check: #LOC01-000147',
        'Server: Aziz',
        'Number of guests: 3',
        'Printed: 13:05',
        expect.stringMatching(/^ {2}1 x 19 800 +19 800$/),
        '  Discount 10%',
        expect.stringMatching(/^ {2}1 x 22 000 +22 000$/),
        expect.stringMatching(/^Total +41 800$/),
        expect.stringMatching(/^Amount due +41 800$/),
        'This is not a fiscal receipt',
      ]),
    );
    // The other check alone; the removed portion never reaches the paper.
    expect(first.join('\n')).not.toContain('shashlik');
    expect(second).toEqual(
      expect.arrayContaining([expect.stringMatching(/^uz-shashlik$/), '  To go', expect.stringMatching(/30 000$/)]),
    );
    expect(second.filter((r) => r.startsWith('uz-shashlik'))).toHaveLength(1);
  });

  it('marks a bill printed before as a copy and leaves a paid check out', () => {
    const t = table();
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    const printed: OrderState = { ...t.state(), checks: [{ ...t.state().checks[0], prebill: true }] };
    expect(text(guestBills(printed, HEADER, 0, 'en')[0].rows)).toContain('*** COPY ***');
    expect(text(guestBills(t.state(), HEADER, 0, 'en')[0].rows).join('\n')).not.toContain('COPY');
    const paid: OrderState = { ...t.state(), checks: [{ ...t.state().checks[0], status: 'paid' }] };
    expect(guestBills(paid, HEADER, 0, 'en')).toEqual([]);
  });
});

describe('cancelling the order', () => {
  it('without dishes in the kitchen: one order.cancelled with no reason, and the order leaves', () => {
    const t = table();
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    expect(kitchenLines(t.state())).toEqual([]);
    expect(t.desk.cancel('o1')).toBe(true);
    expect(t.orders.order('o1')).toBeUndefined();
    expect(t.sent.at(-1)).toMatchObject({ type: 'order.cancelled', aggregate_id: 'o1', payload: {} });
  });

  it('with sent dishes: the reason and the approval travel with it', () => {
    const t = table();
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    t.desk.send('o1');
    expect(kitchenLines(t.state()).map((l) => l.lineId)).toEqual(['id-1']);
    expect(t.desk.cancel('o1', { reason: 'reasonGuestChanged', authorizedBy: 'm1' })).toBe(true);
    expect(t.sent.at(-1)).toMatchObject({
      type: 'order.cancelled',
      payload: { reason: 'reasonGuestChanged', authorized_by: 'm1' },
    });
  });

  it('is not offered once a check took a payment, and sends nothing then', () => {
    const t = table();
    t.desk.addDish('o1', 'achichuk', [], 'auto');
    const locked = lockCheck(t.state(), 'c1');
    expect(cancelOffered(t.state())).toBe(true);
    expect(cancelOffered(locked)).toBe(false);
    t.orders.apply({ state: locked, events: [t.sent[0]] });
    const before = t.sent.length;
    expect(t.desk.cancel('o1')).toBe(false);
    expect(t.sent).toHaveLength(before);
    expect(t.orders.order('o1')).toBeDefined();
  });
});

describe('void reasons', () => {
  const builtin = ['reasonGuestChanged', 'reasonEnteredByMistake', 'reasonTookTooLong', 'reasonQualityIssue'];
  it.each([
    ['no catalogue', undefined, 'en', builtin],
    ['an empty catalogue', [], 'en', builtin],
    ['only empty rows', [{ key: ' ', name: { uz: '', en: ' ' } }], 'en', builtin],
    [
      'the owner’s rows by their order; a key sends the key, a name the name in the language, else in Uzbek',
      [
        { name: { uz: 'Sovib qoldi', en: 'Went cold' }, sort_order: 3 },
        { key: 'reasonEnteredByMistake', name: { uz: 'Xato' }, sort_order: 1 },
        { name: { uz: 'Mehmon ketdi' }, sort_order: 2 },
        { name: { ru: 'Только по-русски' }, sort_order: 4 },
      ],
      'en',
      ['reasonEnteredByMistake', 'Mehmon ketdi', 'Went cold'],
    ],
  ] as const)('%s', (_, rows, locale, values) => {
    expect(voidReasons(rows, textsFor(locale)).map((r) => r.value)).toEqual(values);
  });

  it('reads the hub’s rows without trusting their shape', () => {
    const raw = [
      null,
      'reasonGuestChanged',
      { key: 42, sort_order: 0 },
      { name: 'Sovib qoldi' },
      { name: { uz: 'Mehmon ketdi', en: 7 }, sort_order: 2 },
      { key: 'reasonQualityIssue', sort_order: '1' },
    ];
    expect(voidReasonRows({ not: 'a list' })).toEqual([]);
    expect(voidReasons(voidReasonRows(raw), textsFor('en')).map((r) => r.value)).toEqual([
      'reasonQualityIssue',
      'Mehmon ketdi',
    ]);
  });

  it('shows a key’s text from the glossary', () => {
    expect(voidReasons([{ key: 'reasonTookTooLong' }], textsFor('en'))).toEqual([
      { value: 'reasonTookTooLong', label: 'Took too long' },
    ]);
  });
});
