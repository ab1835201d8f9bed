// The terminal's kitchen plans and the hub's ticket names give the same
// identifiers and keys to the character. The terminal's side is its planner:
// the plans of the shared case table (which the native and the WebAssembly
// test runs check) and the planner run live through the core module; the
// hub's side is kitchenIds.mjs.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { before, describe, it } from 'node:test';
import { kitchenIds, loadKitchenIds } from '../src/kitchenIds.mjs';

const cases = JSON.parse(readFileSync(resolve(import.meta.dirname, '../../core/tests/cases/kitchen.json'), 'utf8'));
const planCases = (fn) => cases.filter((c) => c.fn === fn && c.ok);

let hub;
let terminal;
before(async () => {
  ({ ids: hub, call: terminal } = await loadKitchenIds());
});

// The hub's station tickets of a plan's sending, limited to the stations
// the terminal printed (the others are the terminal's skipped list).
function hubTickets(input, printed) {
  const stations = new Set(printed.map((t) => t.stationId));
  return hub
    .ticketsOfSending(input.firedEventId, input.lines, input.lineIds)
    .filter((t) => stations.has(t.stationId))
    .map(({ stationId, ticketId, key }) => ({ stationId, ticketId, key }));
}

const terminalTickets = (tickets) =>
  tickets.map((t) => ({
    stationId: t.stationId,
    ticketId: t.ticketId,
    key: terminal('kitchenPrintKey', [t.ticketId]),
  }));

describe('kitchen ticket ids: terminal plan and hub agree', () => {
  it('on every sending of the shared case table', () => {
    const sendings = planCases('planKitchenTickets').filter((c) => c.ok.tickets.length > 0);
    assert.ok(sendings.length >= 2);
    for (const c of sendings) {
      const [input] = c.args;
      assert.deepEqual(hubTickets(input, c.ok.tickets), terminalTickets(c.ok.tickets), c.why);
    }
  });

  it('on the pass tickets of the shared case table', () => {
    const passes = planCases('planPassTicket').filter((c) => c.ok && typeof c.ok === 'object');
    assert.ok(passes.length >= 1);
    for (const c of passes) {
      const expected = hub.passOfSending(c.args[0].firedEventId);
      assert.equal(c.ok.ticketId, expected.ticketId);
      assert.equal(terminal('passPrintKey', [c.ok.ticketId]), expected.key);
    }
  });

  it('on the cancellation tickets of the shared case table', () => {
    const voids = planCases('planVoidTickets').filter((c) => c.ok.tickets.length > 0);
    assert.ok(voids.length >= 1);
    for (const c of voids) {
      const { voidEventId } = c.args[0];
      for (const t of c.ok.tickets) {
        const expected = t.stationId ? hub.voidOfStation(voidEventId, t.stationId) : hub.voidOfPass(voidEventId);
        assert.deepEqual({ jobId: t.jobId, key: t.key }, expected);
      }
    }
  });

  it('on a large sending planned live by the terminal', () => {
    const stations = ['hot', 'cold', 'grill', 'bar', 'pastry'].map((id, i) => ({
      id,
      name: { uz: id.toUpperCase(), ru: id },
      printer_id: `p${i}`,
      copy_to_pass: i % 2 === 0,
      sort_order: 5 - i,
    }));
    const lines = Array.from({ length: 60 }, (_, i) => ({
      lineId: `line-${i}`,
      menuItemId: `m${i % 7}`,
      name: `Taom ${i}`,
      unitPrice: 1_000_000,
      taxRateBp: 1200,
      qty: 1 + (i % 3),
      status: 'sent',
      checkId: 'c1',
      ...(i % 11 === 0 ? {} : { prepStationId: stations[i % stations.length].id }),
      ...(i % 4 === 0 ? {} : { courseNo: 1 + (i % 3) }),
    }));
    const input = {
      locale: 'ru',
      firedEventId: '0199a8e0-1234-7abc-8def-0123456789ab',
      lineIds: lines.filter((_, i) => i % 7 !== 0).map((l) => l.lineId),
      lines,
      stations,
      printers: stations.map((s) => ({ id: s.printer_id })).concat({ id: 'pass' }),
      reachable: ['p0', 'p1', 'p2', 'p4', 'pass'],
      table: 'T7',
      orderNo: '0311',
      time: '19:45',
    };
    const plan = terminal('planKitchenTickets', [input]);
    assert.ok(plan.tickets.length >= 10);
    assert.deepEqual(
      plan.skipped.map((s) => s.stationId),
      ['bar'],
    );
    assert.deepEqual(hubTickets(input, plan.tickets), terminalTickets(plan.tickets));
    const pass = terminal('planPassTicket', [{ ...input, passPrinterId: 'pass' }]);
    assert.equal(pass.ticketId, hub.passOfSending(input.firedEventId).ticketId);
    const cancelled = terminal('planVoidTickets', [{ ...input, voidEventId: 'evt-void-9', passPrinterId: 'pass' }]);
    for (const t of cancelled.tickets) {
      const expected = t.stationId ? hub.voidOfStation('evt-void-9', t.stationId) : hub.voidOfPass('evt-void-9');
      assert.deepEqual({ jobId: t.jobId, key: t.key }, expected);
    }
  });

  it('and the shared name-based id is SHA-256 as the hub computes it', () => {
    const sha = (name) => {
      const b = createHash('sha256').update(name, 'utf8').digest().subarray(0, 16);
      b[6] = (b[6] & 0x0f) | 0x80;
      b[8] = (b[8] & 0x3f) | 0x80;
      const h = b.toString('hex');
      return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
    };
    const byNode = kitchenIds(sha);
    assert.equal(byNode.kitchenTicketId('evt', 'hot', undefined), hub.kitchenTicketId('evt', 'hot', 1));
    assert.deepEqual(byNode.voidOfPass('evt'), hub.voidOfPass('evt'));
    assert.equal(hub.kitchenTicketId('evt', 'сех', 2), sha('kds:evt:сех:2'), 'non-ASCII station ids hash as UTF-8');
  });
});
