// The hub's view of orders: the accepted events replayed with the shared
// rules (the same replay the terminal runs), the judge of new order events,
// and the open orders in the snapshot's row shape. The shared replay drops an
// order once it is settled or cancelled; the hub keeps its last state, and
// what happens to the money after closing (refunds, reopening), itself.
import { keepClosing, keepLeftOrder } from './closedOrders.mjs';
import { applyRefund } from './refunds.mjs';
import { applyReopen } from './reopen.mjs';

const ORDER_TYPES = new Set(['order', 'check', 'payment', 'table']);
const TOTAL_FIELDS = [
  'subtotal',
  'discount_total',
  'net_sales',
  'service_charge',
  'tax_amount',
  'grand_total',
  'rounding_amount',
  'payable',
  'tip',
];

export const isOrderEvent = (e) => ORDER_TYPES.has(e.aggregate_type);

/** The ids of a check's lines not yet sent to the kitchen (a closing sends them). */
export const pendingLinesOf = (order, checkId) =>
  order.lines.filter((l) => l.checkId === checkId && l.status === 'new' && !l.custom).map((l) => l.lineId);

// Events about a check that may already be closed.
const AFTER_CLOSING = new Set(['refund.issued', 'check.reopened']);
// Events after which the hub looks at what the shared replay did: a check
// closed, an order gone, or an effect the replay leaves to the hub.
const WATCHED = new Set([
  ...AFTER_CLOSING,
  'check.closed',
  'order.cancelled',
  'order.merged',
  'order.line_moved',
  'order.lines_moved',
]);
const reject = (code, message, details) => ({ code, message, ...(details ? { details } : {}) });

export class OrderBook {
  /** @type {Record<string, any>} open orders by id (closed and cancelled ones leave the map) */
  orders;
  /** @type {Record<string, {state: any, status: 'closed' | 'cancelled', closedAt: number}>} orders that left */
  closed;
  /** @type {Map<string, import('./closedOrders.mjs').CheckMoney>} checks closed at least once */
  money;
  /** @type {Map<string, string>} refund by refunded line id */
  lineRefund;
  /** @type {Set<string>} every order id ever created */
  known;
  /** @type {Map<string, string>} order by check id */
  checkOrder;
  /** @type {Map<string, string>} order by line id */
  lineOrder;
  /** @type {Map<string, string>} order by payment id */
  paymentOrder;

  /** @param {{call: (name: string, args: unknown[]) => any}} core */
  constructor(core) {
    this.core = core;
    this.reset();
  }

  reset() {
    this.orders = {};
    this.closed = {};
    this.money = new Map();
    this.lineRefund = new Map();
    this.known = new Set();
    this.checkOrder = new Map();
    this.lineOrder = new Map();
    this.paymentOrder = new Map();
  }

  /** Rebuilds everything from the stored events (after a start or a restore). */
  rebuild(events) {
    this.reset();
    let run = [];
    const flush = () => {
      if (run.length) this.orders = this.core.call('replayOrders', [run, this.orders]);
      run = [];
    };
    for (const e of events) {
      if (isOrderEvent(e) && WATCHED.has(e.type)) {
        flush();
        this.apply(e, e.order_id);
        continue;
      }
      this.index(e, e.order_id);
      if (isOrderEvent(e)) run.push(e);
    }
    flush();
  }

  /** An order's state, open or gone. */
  stateOf(orderId) {
    return this.orders[orderId] ?? this.closed[orderId]?.state;
  }

  /** The order an event belongs to, from its aggregate or the ids it names. */
  orderIdOf(e) {
    const p = e.payload ?? {};
    switch (e.aggregate_type) {
      case 'order':
        return e.aggregate_id;
      case 'check':
        return (
          this.checkOrder.get(e.aggregate_id) ??
          this.checkOrder.get(p.check_id) ??
          this.lineOrder.get(p.line_ids?.[0]) ??
          null
        );
      case 'payment':
        return this.paymentOrder.get(e.aggregate_id) ?? this.checkOrder.get(p.check_id) ?? null;
      case 'table':
        return typeof p.order_id === 'string' ? p.order_id : null;
      default:
        return null;
    }
  }

  index(e, orderId) {
    if (!orderId) return;
    const p = e.payload ?? {};
    if (e.type === 'order.created') {
      this.known.add(orderId);
      if (typeof p.check_id === 'string') this.checkOrder.set(p.check_id, orderId);
    }
    if (e.type === 'check.created') this.checkOrder.set(e.aggregate_id, orderId);
    if (e.type === 'order.line_added' || e.type === 'order.custom_line_added') this.lineOrder.set(p.line_id, orderId);
    if (e.type === 'order.line_moved' || e.type === 'order.lines_moved') {
      for (const id of p.line_ids ?? [p.line_id]) if (typeof id === 'string') this.lineOrder.set(id, p.to_order_id);
    }
    if (e.type === 'payment.captured') this.paymentOrder.set(e.aggregate_id, orderId);
  }

  /**
   * Applies one accepted event to the orders; nothing changes when the replay
   * refuses it. Answers the notices the hub's own effects give the device.
   * @returns {{code: string, details: object}[]}
   */
  apply(e, orderId) {
    const before = orderId ? this.stateOf(orderId) : undefined;
    const next = isOrderEvent(e) ? this.core.call('replayOrders', [[e], this.orders]) : this.orders;
    this.index(e, orderId);
    this.orders = next;
    if (!orderId || !WATCHED.has(e.type)) return [];
    if (e.type === 'check.closed') keepClosing(this, e, orderId, before);
    if (before && !this.orders[orderId] && !this.closed[orderId]) keepLeftOrder(this, e, orderId, before);
    if (e.type === 'refund.issued') return applyRefund(this, e);
    if (e.type === 'check.reopened') return applyReopen(this, e);
    return [];
  }

  /**
   * Judges an order event before it is stored: null when it is accepted,
   * otherwise the rejection {code, message, details}.
   */
  judge(e, orderId) {
    const p = e.payload ?? {};
    // The payloads whose figures the hub keeps are checked by the shared
    // catalogue; the replay itself passes over odd events, so they are refused
    // here instead of stored.
    const problem = this.core.call('payloadProblem', [e.type, p]);
    if (problem) return reject('VALIDATION_ERROR', `${e.type}: payload notoʻgʻri`, { problem });
    if (e.type === 'order.created') {
      if (this.known.has(e.aggregate_id)) return reject('BUSINESS_RULE', 'buyurtma allaqachon mavjud');
      if (typeof p.check_id !== 'string' || this.checkOrder.has(p.check_id))
        return reject('CHECK_EXISTS', 'hisob allaqachon mavjud');
      return null;
    }
    if (!orderId || !this.known.has(orderId)) return reject('NOT_FOUND', 'buyurtma topilmadi');
    if (AFTER_CLOSING.has(e.type)) return null;
    const order = this.orders[orderId];
    if (!order) return reject('INVALID_TRANSITION', 'buyurtma yopilgan');
    if ((e.type === 'order.line_added' || e.type === 'order.custom_line_added') && this.lineOrder.has(p.line_id)) {
      return reject('LINE_EXISTS', 'bu qator allaqachon mavjud');
    }
    if (e.type === 'check.created' && this.checkOrder.has(e.aggregate_id))
      return reject('CHECK_EXISTS', 'hisob allaqachon mavjud');
    if (e.type === 'payment.captured') {
      const check = order.checks.find((c) => c.checkId === p.check_id);
      if (!check || check.status !== 'locked')
        return reject('INVALID_TRANSITION', 'toʻlov faqat qulflangan hisobga qabul qilinadi');
      return this.judgeSplitPart(check, p);
    }
    if (e.type === 'payment.voided') {
      const check = order.checks.find((c) => c.payments?.some((x) => x.id === e.aggregate_id));
      if (!check) return reject('NOT_FOUND', 'toʻlov topilmadi');
      if (check.status !== 'locked')
        return reject('INVALID_TRANSITION', 'toʻlov faqat yopilmagan hisobda bekor qilinadi');
    }
    if (e.type === 'check.closed') return this.judgeTotals(order, e);
    return null;
  }

  // A payment tied to a part of the check's split plan may not exceed what is
  // left of that part; its cash rounding is not counted against the part.
  judgeSplitPart(check, p) {
    const part = check.splitPlan?.parts?.find((x) => x.seq === p.split_part);
    if (!Number.isInteger(p.split_part) || !part) return null;
    const left = this.core.call('splitPartLeft', [check.splitPlan, check.payments ?? [], p.split_part]);
    const booked = p.amount - (p.rounding_amount ?? 0);
    if (booked <= left) return null;
    return reject('SPLIT_PART_EXCEEDED', 'toʻlov hisob qismining qoldigʻidan oshib ketdi', {
      split_part: p.split_part,
      left,
    });
  }

  // The hub recomputes the closing figures with the shared calculation and
  // refuses a closing whose figures differ.
  judgeTotals(order, e) {
    const sent = e.payload.totals;
    const check = order.checks.find((c) => c.checkId === e.aggregate_id);
    if (!check) return reject('NOT_FOUND', 'hisob topilmadi');
    if (check.status === 'paid') return reject('INVALID_TRANSITION', 'hisob allaqachon yopilgan');
    const payments = check.payments ?? [];
    // One payment: the figures of its tender, cash rounding included. Several
    // (mixed tender or split parts): the card figures, with the rounding the
    // payments carry and the payable that follows from it.
    const tender = payments.length === 1 ? payments[0].tender : 'card';
    const own = this.core.call('checkTotalsOf', [this.core.call('paymentTotals', [order, tender, check.checkId])]);
    const shared = TOTAL_FIELDS.slice(0, 6);
    const fields =
      payments.length === 1 ? TOTAL_FIELDS : payments.length > 1 ? [...shared, 'rounding_amount', 'payable'] : shared;
    if (payments.length > 1) {
      own.rounding_amount = payments.reduce((sum, x) => sum + (x.rounding ?? 0), 0);
      own.payable = own.grand_total + own.rounding_amount;
    }
    const differ = fields.filter((f) => own[f] !== sent[f]);
    if (differ.length === 0) return null;
    return reject('BUSINESS_RULE', 'hisob summalari serverdagi hisobdan farq qiladi', {
      fields: differ,
      expected: Object.fromEntries(differ.map((f) => [f, own[f]])),
    });
  }

  /** Lines of a check not yet sent to the kitchen (a closing sends them). */
  pendingLineIds(orderId, checkId) {
    const order = this.orders[orderId];
    return order ? pendingLinesOf(order, checkId) : [];
  }

  /** The open orders in the snapshot's row shape. */
  openOrderRows(now) {
    const rows = {
      orders: [],
      checks: [],
      payments: [],
      courses: [],
      lines: [],
      tables: [],
      servers: [],
      discounts: [],
      prebills: [],
    };
    for (const o of Object.values(this.orders)) addOrderRows(rows, o, now);
    return rows;
  }
}

const iso = (ms) => (Number.isFinite(ms) ? new Date(ms).toISOString() : null);

function discountRow(checkId, lineId, d) {
  return d.type === 'percent'
    ? { check_id: checkId, line_id: lineId, type: 'percent', value: d.valueBp }
    : { check_id: checkId, line_id: lineId, type: d.type, value: d.value };
}

function addOrderRows(rows, o, now) {
  const takeaway = o.takeaway !== undefined && o.takeaway !== null;
  rows.orders.push({
    id: o.orderId,
    table_id: o.tableIds[0] ?? null,
    guest_count: o.guestCount,
    server_id: o.servers[0] ?? null,
    status: 'open',
    opened_at: iso(o.openedAt) ?? iso(now),
    order_number: o.orderNumber ?? null,
    note: o.note ?? (takeaway && typeof o.takeaway?.label === 'string' ? o.takeaway.label : null),
    channel: takeaway ? 'takeaway' : null,
    guest_id: o.guestId ?? null,
    ...(o.calc ? { calc_settings: o.calc } : {}),
  });
  o.checks.forEach((c, index) => {
    rows.checks.push({
      id: c.checkId,
      order_id: o.orderId,
      seq: index + 1,
      status: c.status === 'paid' ? 'closed' : c.status,
      rounding_amount: (c.payments ?? []).reduce((sum, p) => sum + (p.rounding ?? 0), 0),
      ...(c.splitPlan ? { split_plan: c.splitPlan } : {}),
    });
    if (c.prebill) rows.prebills.push(c.checkId);
    for (const p of c.payments ?? []) {
      rows.payments.push({
        id: p.id,
        check_id: c.checkId,
        tender_type: p.tender,
        amount: p.amount,
        status: 'captured',
        split_part: p.splitPart ?? null,
      });
    }
    const d = o.discounts?.[c.checkId];
    if (d) rows.discounts.push(discountRow(c.checkId, null, d));
  });
  for (const [courseNo, c] of Object.entries(o.courses ?? {})) {
    rows.courses.push({
      order_id: o.orderId,
      course_no: Number(courseNo),
      status: c.status,
      gap_min: c.gapMin ?? null,
      fire_at: iso(c.fireAt),
      fired_at: iso(c.firedAt),
    });
  }
  for (const l of o.lines) {
    rows.lines.push({
      id: l.lineId,
      order_id: o.orderId,
      check_id: l.checkId ?? null,
      menu_item_id: l.custom ? null : l.menuItemId,
      name_snapshot: l.name,
      qty: l.qty,
      unit_price: l.unitPrice,
      modifiers: (l.modifiers ?? []).map((m) => ({
        modifier_id: m.modifierId,
        group_id: m.groupId,
        name: m.name,
        price: m.price,
      })),
      course_no: l.courseNo ?? null,
      prep_station_id: l.prepStationId ?? null,
      tax_rate_bp: l.taxRateBp ?? 0,
      note: l.note ?? null,
      is_takeaway: Boolean(l.takeaway),
      fire_status: l.fireStatus ?? (l.status === 'new' ? 'pending' : 'fired'),
      is_custom: Boolean(l.custom),
      custom_ref: l.customRef ?? null,
      void_status: l.status === 'voided' ? (l.voidStage ?? 'pre_send') : null,
    });
    if (l.discount) rows.discounts.push(discountRow(l.checkId ?? null, l.lineId, l.discount));
  }
  o.tableIds.forEach((id, index) =>
    rows.tables.push({ order_id: o.orderId, table_id: id, is_primary: index === 0, left_at: null }),
  );
  o.servers.forEach((id, index) => {
    rows.servers.push({
      order_id: o.orderId,
      employee_id: id,
      is_primary: index === 0,
      removed_at: null,
      role: o.serverRoles?.[id] ?? 'server',
      share_bp: o.serverShares?.[id] ?? null,
    });
  });
}
