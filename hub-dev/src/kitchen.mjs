// The kitchen's paper: when an accepted event sends dishes to the kitchen or
// cancels dishes the kitchen already has, the hub plans the station tickets,
// the pass ticket and the cancellation tickets with the core's planners (the
// same ones a terminal uses when it prints by itself, so both name a ticket
// alike), keeps them, and drops a ticket whose id it already holds.
//
// Which dishes an event sends or cancels is read, with the core's rule that a
// terminal printing by itself uses too, from the hub's own order
// state before and after the event, never from what the device claims: a
// course fired by two terminals, or an order sent again, finds its lines
// already sent and makes no second ticket.

import { pendingLinesOf } from './orders.mjs';

// Closing a check sends its dishes that were never sent (the device is told
// so with the notice PENDING_LINES_FIRED): the closing is their sending.
const CLOSING_EVENT = 'check.closed';
export const KITCHEN_RULES = [
  'kitchenChange',
  'planKitchenTickets',
  'planPassTicket',
  'planVoidTickets',
  'kitchenPrintKey',
  'passPrintKey',
];

// The hub's documents are in the restaurant's main language.
const HUB_LOCALE = 'uz';
// The restaurant's clock for the time printed on tickets, unless the
// location names its own zone.
const DEFAULT_TIME_ZONE = 'Asia/Tashkent';
// The pass as a station: its name on the pass ticket and in the skipped list.
export const PASS_STATION = { stationId: 'pass', name: 'Razdacha' };

const ticketKey = (t) => `${t.kind}:${t.ticket_id}`;

/** Local HH:MM of an ISO instant in a time zone. */
export function localTime(iso, timeZone = DEFAULT_TIME_ZONE) {
  const parts = new Intl.DateTimeFormat('en-GB', {
    timeZone,
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
  }).formatToParts(new Date(iso));
  const part = (type) => parts.find((p) => p.type === type)?.value ?? '00';
  return `${part('hour')}:${part('minute')}`;
}

export class KitchenDesk {
  /**
   * @param {{call: (name: string, args: unknown[]) => any}} core
   * @param {any} state the hub's state; tickets live in `state.tickets`, stations without a ticket in `state.skippedStations`
   */
  constructor(core, state) {
    this.core = core;
    this.state = state;
    this.known = new Set(state.tickets.map(ticketKey));
    // Dishes already on a sending's tickets. The hub's order state keeps the
    // dishes a closing sent as unsent, so a later sending must not take them again.
    this.sentLines = new Set(state.tickets.filter((t) => t.kind !== 'void').flatMap((t) => t.line_ids));
  }

  /**
   * Plans and keeps the tickets of one accepted event. `before` and `after`
   * are the event's order as the hub had it before and has it after (none
   * when the order did not exist or is gone). Answers the new tickets.
   */
  eventAccepted(record, before, after) {
    if (record.type === CLOSING_EVENT && before)
      return this.sending(record, before, pendingLinesOf(before, record.aggregate_id));
    const change = this.core.call('kitchenChange', [before ?? null, after ?? null, record]);
    if (change?.kind === 'sending') return this.sending(record, after, change.lineIds);
    if (change?.kind === 'cancelling') return this.cancelling(record, before, change);
    return [];
  }

  sending(record, order, sentIds) {
    const lineIds = sentIds.filter((id) => !this.sentLines.has(id));
    if (lineIds.length === 0) return [];
    const input = { ...this.orderFacts(record, order), firedEventId: record.id, lineIds, lines: order.lines };
    const plan = this.core.call('planKitchenTickets', [input]);
    const ticket = (kind, planned, key) => this.ticket(record, kind, planned.ticketId, key, planned, lineIds);
    const tickets = plan.tickets.map((t) => ticket('kitchen', t, this.core.call('kitchenPrintKey', [t.ticketId])));
    const skipped = [...plan.skipped];
    const pass = this.core.call('planPassTicket', [{ ...input, passPrinterId: this.passPrinterId() }]);
    if (pass === 'skipped') skipped.push(PASS_STATION);
    else if (pass)
      tickets.push(
        ticket('pass', { ...pass, station: PASS_STATION.name }, this.core.call('passPrintKey', [pass.ticketId])),
      );
    if (tickets.length) for (const id of lineIds) this.sentLines.add(id);
    return this.keep(record, tickets, skipped);
  }

  cancelling(record, before, change) {
    const cancelled = before.lines.filter((line) => change.lineIds.includes(line.lineId));
    const input = {
      ...this.orderFacts(record, before),
      voidEventId: record.id,
      lines: cancelled,
      passPrinterId: this.passPrinterId(),
      wholeOrder: change.wholeOrder,
      ...optional('by', this.staffName(record.employee_id)),
      ...optional('reason', typeof record.payload.reason === 'string' ? record.payload.reason : null),
    };
    const plan = this.core.call('planVoidTickets', [input]);
    const lineIds = cancelled.map((l) => l.lineId);
    const tickets = plan.tickets.map((t) => this.ticket(record, 'void', t.jobId, t.key, t, lineIds));
    return this.keep(record, tickets, plan.skipped);
  }

  // Stores what is new; a ticket id already held is dropped.
  keep(record, tickets, skipped) {
    const fresh = tickets.filter((t) => !this.known.has(ticketKey(t)));
    for (const t of fresh) {
      this.known.add(ticketKey(t));
      this.state.tickets.push(t);
    }
    for (const s of skipped) {
      this.state.skippedStations.push({
        event_id: record.id,
        order_id: record.order_id,
        station_id: s.stationId,
        name: s.name,
        at: record.received_at,
      });
    }
    return fresh;
  }

  ticket(record, kind, ticketId, key, plan, lineIds) {
    return {
      kind,
      ticket_id: ticketId,
      key,
      event_id: record.id,
      event_type: record.type,
      order_id: record.order_id,
      station_id: plan.stationId ?? null,
      station: plan.station,
      printer_id: plan.printerId,
      line_ids: lineIds,
      created_at: record.received_at,
      spec: plan.spec,
    };
  }

  // What every ticket of the order says around the dishes, and the
  // restaurant's routing: stations, printers (the hub reaches all of its
  // own) and the kitchen templates.
  orderFacts(record, order) {
    const sections = this.state.sections;
    const printers = (sections.printers ?? []).map((p) => ({ id: p.id }));
    const takeaway = order.takeaway !== undefined && order.takeaway !== null;
    const table = takeaway ? null : (sections.tables ?? []).find((t) => t.id === order.tableIds?.[0]);
    return {
      locale: HUB_LOCALE,
      stations: sections.prep_stations ?? [],
      printers,
      reachable: printers.map((p) => p.id),
      templates: sections.print_templates ?? [],
      takeaway,
      orderNo: order.orderNumber ?? '',
      time: localTime(record.occurred_at, this.state.location?.time_zone ?? DEFAULT_TIME_ZONE),
      ...optional('table', table ? String(table.number ?? table.id) : null),
      ...optional('server', this.staffName(order.servers?.[0])),
      ...optional('note', typeof order.note === 'string' && order.note !== '' ? order.note : null),
    };
  }

  passPrinterId() {
    return this.state.location?.pass_printer_id ?? null;
  }

  staffName(id) {
    return this.state.staff.find((e) => e.id === id)?.full_name ?? null;
  }
}

const optional = (name, value) => (value === null || value === undefined ? {} : { [name]: value });
