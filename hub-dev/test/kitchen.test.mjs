// The hub's kitchen paper: tickets planned with the core's planners when an
// accepted event sends dishes or cancels sent ones, named as a terminal
// names them, and never made twice.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { localTime } from '../src/kitchen.mjs';
import { kitchenIds } from '../src/kitchenIds.mjs';
import { STAFF, event, startHub } from '../testkit/hub.mjs';

const PRINTER = {
  receipt: '0193b7a2-0000-7000-8000-00000000a001',
  kitchen: '0193b7a2-0000-7000-8000-00000000a002',
  bar: '0193b7a2-0000-7000-8000-00000000a003',
};

// An order at a table with its lines: [station, course] pairs (course null: none chosen).
function orderWith(
  lines,
  { tableId = null, number = `T01-${String(Math.floor(Math.random() * 1e6)).padStart(6, '0')}` } = {},
) {
  const orderId = randomUUID();
  const lineIds = lines.map(() => randomUUID());
  const events = [
    event('order.created', 'order', orderId, {
      check_id: randomUUID(),
      table_ids: tableId ? [tableId] : [],
      guest_count: 2,
      order_number: number,
      server_id: STAFF.waiter.id,
    }),
    ...lines.map(([station, course], i) =>
      event('order.line_added', 'order', orderId, {
        line_id: lineIds[i],
        menu_item_id: randomUUID(),
        name: `Taom ${i + 1}`,
        qty: 1,
        unit_price: 2_500_000,
        tax_rate_bp: 1200,
        ...(station ? { prep_station_id: station } : {}),
        ...(course ? { course_no: course } : {}),
      }),
    ),
  ];
  return { orderId, lineIds, events };
}

const fired = (order, lineIds) => event('order.fired', 'order', order.orderId, { line_ids: lineIds });

describe('kitchen tickets', () => {
  let t;
  let one;
  let two;
  let sessionOne;
  let sessionTwo;
  const core = (name, args) => t.hub.core.call(name, args);
  const tickets = async (orderId) => (await t.admin('GET', `/tickets?order_id=${orderId}`)).body;
  const accepted = async (device, session, events) => {
    const res = await t.push(device, session, events);
    assert.equal(res.status, 200);
    assert.deepEqual(res.body.rejected, []);
    return res.body;
  };

  before(async () => {
    t = await startHub();
    one = await t.enroll();
    two = await t.enroll({ name: 'POS · bar' });
    sessionOne = await t.signIn(one);
    sessionTwo = await t.signIn(two);
  });
  after(() => t.close());

  it('a sending makes one ticket per station and course, named as the terminal names it', async () => {
    const order = orderWith(
      [
        ['kitchen', null],
        ['kitchen', 1],
        ['bar', 2],
        [null, null],
      ],
      { tableId: t.hub.state.sections.tables[0].id },
    );
    await accepted(one, sessionOne, order.events);
    const send = fired(order, order.lineIds);
    await accepted(one, sessionOne, [send]);
    const { tickets: made, skipped } = await tickets(order.orderId);
    assert.deepEqual(
      made.map((k) => [k.kind, k.station_id, k.ticket_id, k.key, k.printer_id, k.event_id]),
      [
        [
          'kitchen',
          'kitchen',
          core('kitchenTicketId', [send.id, 'kitchen', 1]),
          `kitchen:${core('kitchenTicketId', [send.id, 'kitchen', 1])}`,
          PRINTER.kitchen,
          send.id,
        ],
        [
          'kitchen',
          'bar',
          core('kitchenTicketId', [send.id, 'bar', 2]),
          `kitchen:${core('kitchenTicketId', [send.id, 'bar', 2])}`,
          PRINTER.bar,
          send.id,
        ],
      ],
    );
    assert.deepEqual(skipped, []);
    // and as the hub's ticket names written out on their own give them
    const byName = kitchenIds((name) => core('uuidFromName', [name])).ticketsOfSending(
      send.id,
      t.hub.book.orders[order.orderId].lines,
      order.lineIds,
    );
    assert.deepEqual(
      made.map((k) => [k.ticket_id, k.key]),
      byName.map((k) => [k.ticketId, k.key]),
    );
    assert.equal(made[0].station, 'Oshxona');
    const text = JSON.stringify(made[0].spec);
    assert.ok(
      text.includes('Taom 1') && text.includes('Taom 2') && !text.includes('Taom 3'),
      'the kitchen ticket carries its own dishes',
    );
    assert.ok(text.includes(t.hub.state.sections.tables[0].number), 'and the table');
    assert.equal(localTime(send.occurred_at), '13:59'); // 08:59 UTC in Tashkent
    assert.ok(text.includes('13:59'), 'and the local time of the sending');
  });

  it('pushed twice and from two devices, a sending still makes its tickets once', async () => {
    const order = orderWith([
      ['kitchen', null],
      ['grill', 2],
    ]);
    await accepted(one, sessionOne, order.events);
    const send = fired(order, order.lineIds);
    await accepted(one, sessionOne, [send]);
    const first = await tickets(order.orderId);
    assert.equal(first.tickets.length, 2);

    await accepted(one, sessionOne, [send]); // the same event again
    await accepted(two, sessionTwo, [send]); // and from the other terminal
    // the other terminal sends the same lines under its own event
    await accepted(two, sessionTwo, [fired(order, order.lineIds)]);
    assert.deepEqual(await tickets(order.orderId), first);
  });

  it('a course fired on two terminals makes its ticket once, after the first', async () => {
    const order = orderWith([
      ['kitchen', 1],
      ['kitchen', 3],
      ['bar', 3],
    ]);
    await accepted(one, sessionOne, order.events);
    await accepted(one, sessionOne, [fired(order, [order.lineIds[0]])]);
    const byOne = event('course.fired', 'order', order.orderId, { course_no: 3 });
    const byTwo = event('course.fired', 'order', order.orderId, { course_no: 3, line_ids: order.lineIds.slice(1) });
    await accepted(one, sessionOne, [byOne]);
    await accepted(two, sessionTwo, [byTwo]);
    const { tickets: made } = await tickets(order.orderId);
    assert.deepEqual(
      made.filter((k) => k.event_type === 'course.fired').map((k) => [k.station_id, k.ticket_id]),
      [
        ['kitchen', core('kitchenTicketId', [byOne.id, 'kitchen', 3])],
        ['bar', core('kitchenTicketId', [byOne.id, 'bar', 3])],
      ],
    );
    assert.equal(made.length, 3);
  });

  it('closing a check sends its unsent dishes once: a later sending does not take them again', async () => {
    const order = orderWith([
      ['kitchen', 1],
      ['bar', 1],
    ]);
    const [, first, second] = order.events;
    const checkA = order.events[0].payload.check_id;
    const checkB = randomUUID();
    await accepted(one, sessionOne, [
      ...order.events,
      event('check.created', 'check', checkB, { check_id: checkB, line_ids: [second.payload.line_id] }),
    ]);
    await accepted(one, sessionOne, [event('check.locked', 'check', checkA, {})]);
    const totals = core('checkTotalsOf', [core('paymentTotals', [t.hub.book.orders[order.orderId], 'cash', checkA])]);
    const closing = event('check.closed', 'check', checkA, { totals });
    const closed = await accepted(one, sessionOne, [
      event('payment.captured', 'payment', randomUUID(), {
        check_id: checkA,
        tender_type: 'cash',
        amount: totals.payable,
      }),
      closing,
    ]);
    assert.deepEqual(
      closed.notices.map((n) => [n.code, n.details.line_ids]),
      [['PENDING_LINES_FIRED', [first.payload.line_id]]],
    );
    const atClosing = (await tickets(order.orderId)).tickets;
    assert.deepEqual(
      atClosing.map((k) => [k.event_id, k.station_id, k.ticket_id, k.line_ids]),
      [[closing.id, 'kitchen', core('kitchenTicketId', [closing.id, 'kitchen', 1]), [first.payload.line_id]]],
    );

    const send = fired(order, order.lineIds); // the other check's dish, and the one the closing sent
    await accepted(two, sessionTwo, [send]);
    const later = (await tickets(order.orderId)).tickets.slice(1);
    assert.deepEqual(
      later.map((k) => [k.event_id, k.station_id, k.line_ids]),
      [[send.id, 'bar', [second.payload.line_id]]],
    );
  });

  it('a course with nothing left to send makes no ticket', async () => {
    const order = orderWith([['kitchen', 2]]);
    await accepted(one, sessionOne, order.events);
    await accepted(one, sessionOne, [
      event('course.scheduled', 'order', order.orderId, {
        course_no: 2,
        fire_at: new Date(t.clock.now + 600_000).toISOString(),
        gap_min: 10,
      }),
    ]);
    assert.deepEqual((await tickets(order.orderId)).tickets, []);
    await accepted(one, sessionOne, [event('course.fired', 'order', order.orderId, { course_no: 4 })]);
    assert.deepEqual((await tickets(order.orderId)).tickets, []);
  });
});

describe('kitchen tickets with a pass and cancellations', () => {
  let t;
  let device;
  let session;
  const core = (name, args) => t.hub.core.call(name, args);
  const tickets = async (orderId) => (await t.admin('GET', `/tickets?order_id=${orderId}`)).body;
  const push = async (events) => {
    const res = await t.push(device, session, events);
    assert.deepEqual(res.body.rejected, []);
  };
  const voidJob = (name) => core('voidJobId', [core('voidPrintKey', [name])]);
  // The manager's approval of one of the waiter's actions.
  const approval = async (permission, scope) =>
    (
      await t.request('POST', '/auth/authorize', {
        body: { permission, pin: STAFF.manager.pin, scope },
        auth: `Bearer ${session.access_token}`,
      })
    ).body.authorization_token;

  before(async () => {
    t = await startHub();
    device = await t.enroll();
    session = await t.signIn(device);
    // The kitchen's dishes go over the pass; the bakery has lost its printer.
    const { sections, location } = t.hub.state;
    location.pass_printer_id = PRINTER.receipt;
    Object.assign(
      sections.prep_stations.find((s) => s.id === 'kitchen'),
      { copy_to_pass: true },
    );
    Object.assign(
      sections.prep_stations.find((s) => s.id === 'bakery'),
      { printer_id: 'gone', fallback_printer_id: null },
    );
  });
  after(() => t.close());

  it('a sending makes station tickets, the pass ticket, and lists a station without a printer', async () => {
    const order = orderWith([
      ['kitchen', 1],
      ['bar', 1],
      ['bakery', 1],
    ]);
    await push(order.events);
    const send = fired(order, order.lineIds);
    await push([send]);
    const { tickets: made, skipped } = await tickets(order.orderId);
    const passId = core('passTicketId', [send.id]);
    assert.deepEqual(
      made.map((k) => [k.kind, k.station_id, k.ticket_id, k.key]),
      [
        [
          'kitchen',
          'kitchen',
          core('kitchenTicketId', [send.id, 'kitchen', 1]),
          `kitchen:${core('kitchenTicketId', [send.id, 'kitchen', 1])}`,
        ],
        [
          'kitchen',
          'bar',
          core('kitchenTicketId', [send.id, 'bar', 1]),
          `kitchen:${core('kitchenTicketId', [send.id, 'bar', 1])}`,
        ],
        ['pass', null, passId, `pass:${passId}`],
      ],
    );
    assert.equal(made[2].printer_id, PRINTER.receipt);
    assert.deepEqual(
      skipped.map((s) => [s.station_id, s.name, s.event_id]),
      [['bakery', 'Tandir', send.id]],
    );
  });

  it('a cancelled sent dish makes the station and pass cancellation tickets; an unsent one makes none', async () => {
    const order = orderWith([
      ['kitchen', 1],
      ['kitchen', 1],
    ]);
    await push(order.events);
    await push([fired(order, [order.lineIds[0]])]);
    const before = (await tickets(order.orderId)).tickets.length;
    const unsent = event('order.line_voided', 'order', order.orderId, { line_id: order.lineIds[1], stage: 'pre_send' });
    await push([unsent]);
    assert.equal((await tickets(order.orderId)).tickets.length, before);

    const voided = event('order.line_voided', 'order', order.orderId, {
      line_id: order.lineIds[0],
      stage: 'post_send',
      reason: 'reasonGuestChanged',
      authorization_token: await approval('order.void_line_post', {
        aggregate_id: order.orderId,
        line_id: order.lineIds[0],
      }),
    });
    await push([voided]);
    const made = (await tickets(order.orderId)).tickets.slice(before);
    const stationKey = core('voidPrintKey', [core('voidTicketName', [voided.id, 'kitchen'])]);
    const passKey = core('voidPrintKey', [core('voidPassName', [voided.id])]);
    assert.deepEqual(
      made.map((k) => [k.kind, k.station_id, k.ticket_id, k.key]),
      [
        ['void', 'kitchen', voidJob(core('voidTicketName', [voided.id, 'kitchen'])), stationKey],
        ['void', null, voidJob(core('voidPassName', [voided.id])), passKey],
      ],
    );
    const text = JSON.stringify(made[0].spec);
    assert.ok(text.includes('OTMEN') && text.includes('Taom 1'));
    assert.ok(text.includes('Mehmon fikrini'), 'the reason key prints as its text');
    assert.ok(text.includes('Jasur Toshmatov'), 'with who cancelled');
  });

  it('a cancelled order makes whole-order cancellation tickets for its sent dishes only', async () => {
    const order = orderWith([
      ['bar', 1],
      ['grill', 2],
      ['grill', 2],
    ]);
    await push(order.events);
    await push([fired(order, order.lineIds.slice(0, 2))]);
    const before = (await tickets(order.orderId)).tickets.length;
    const cancelled = event('order.cancelled', 'order', order.orderId, {
      reason: 'mehmon ketdi',
      authorization_token: await approval('order.cancel', { aggregate_id: order.orderId }),
    });
    await push([cancelled]);
    const made = (await tickets(order.orderId)).tickets.slice(before);
    assert.deepEqual(
      made.map((k) => [k.kind, k.station_id]),
      [
        ['void', 'bar'],
        ['void', 'grill'],
      ],
    );
    const grill = JSON.stringify(made[1].spec);
    assert.ok(grill.includes('BUTUN BUYURTMA'));
    assert.ok(grill.includes('Taom 2') && !grill.includes('Taom 3'), 'the unsent dish is not on it');
    await push([cancelled]); // again: nothing new
    assert.equal((await tickets(order.orderId)).tickets.length, before + 2);
  });

  it('an unreachable pass is listed as skipped', async () => {
    t.hub.state.location.pass_printer_id = 'gone';
    const order = orderWith([['kitchen', 1]]);
    await push(order.events);
    await push([fired(order, order.lineIds)]);
    const { tickets: made, skipped } = await tickets(order.orderId);
    assert.deepEqual(
      made.map((k) => k.kind),
      ['kitchen'],
    );
    assert.deepEqual(
      skipped.map((s) => [s.station_id, s.name]),
      [['pass', 'Razdacha']],
    );
    t.hub.state.location.pass_printer_id = PRINTER.receipt;
  });

  it('needs the admin token to read', async () => {
    const res = await t.request('GET', '/__admin/tickets');
    assert.equal(res.status, 401);
  });
});

describe('kitchen tickets that cannot be planned', () => {
  it('leave the event accepted and say why in the log', async () => {
    const lines = [];
    const t = await startHub({ log: (line) => lines.push(line) });
    try {
      const device = await t.enroll();
      const session = await t.signIn(device);
      t.hub.state.sections.prep_stations.find((s) => s.id === 'kitchen').printer_id = 42; // a damaged routing row
      const order = orderWith([['kitchen', 1]]);
      await t.push(device, session, order.events);
      const send = fired(order, order.lineIds);
      const res = await t.push(device, session, [send]);
      assert.deepEqual(res.body.accepted, [send.id]);
      assert.deepEqual((await t.admin('GET', '/tickets')).body.tickets, []);
      assert.equal(lines.length, 1);
      assert.match(lines[0], new RegExp(`^oshxona cheklari tuzilmadi \\(order\\.fired ${send.id}\\): .*printer_id`));
    } finally {
      await t.close();
    }
  });
});

describe('kitchen tickets across a restart', () => {
  it('are kept in the state file and still dropped when known', async () => {
    const { mkdtempSync } = await import('node:fs');
    const { tmpdir } = await import('node:os');
    const { join } = await import('node:path');
    const stateFile = join(mkdtempSync(join(tmpdir(), 'hub-kitchen-')), 'state.json');
    const first = await startHub({ stateFile });
    const device = await first.enroll();
    const session = await first.signIn(device);
    const order = orderWith([['kitchen', 1]]);
    await first.push(device, session, order.events);
    const send = fired(order, order.lineIds);
    await first.push(device, session, [send]);
    const made = (await first.admin('GET', '/tickets')).body.tickets;
    assert.equal(made.length, 1);
    await first.close();

    const second = await startHub({ stateFile });
    try {
      assert.deepEqual((await second.admin('GET', '/tickets')).body.tickets, made);
      const again = await second.push(device, await second.signIn(device), [send]);
      assert.deepEqual(again.body.accepted, [send.id]);
      assert.deepEqual((await second.admin('GET', '/tickets')).body.tickets, made);
    } finally {
      await second.close();
    }
  });
});
