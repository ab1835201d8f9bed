import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import type { OrderLine } from '../src/core/events';
import {
  kitchenPrintKey,
  kitchenTicketId,
  kitchenTicketName,
  planKitchenTickets,
  planPassTicket,
  planVoidTickets,
  voidJobId,
  voidPrintKey,
  voidTicketName,
  type StationRow,
} from '../src/core/kitchen';
import { renderPlain } from '../src/core/print';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('kitchen tickets, shared table with the native tests', () => {
  it.each(caseTable('kitchen.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

// The name-based id as the hub computes it, with Node's own SHA-256.
function hubUuidFromName(name: string): string {
  const b = createHash('sha256').update(name, 'utf8').digest().subarray(0, 16);
  b[6] = (b[6] & 0x0f) | 0x80;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = b.toString('hex');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

const line = (lineId: string, prepStationId?: string, courseNo?: number): OrderLine =>
  ({
    lineId,
    menuItemId: `m-${lineId}`,
    name: `Taom ${lineId}`,
    unitPrice: 0,
    taxRateBp: 1200,
    qty: 1,
    status: 'sent',
    checkId: 'c1',
    ...(prepStationId ? { prepStationId } : {}),
    ...(courseNo ? { courseNo } : {}),
  }) as OrderLine;

const stations: StationRow[] = [
  { id: 'hot', name: { uz: 'Issiq', ru: 'Горячий' }, printer_id: 'p1', copy_to_pass: true },
  { id: 'cold', name: 'Sovuq', printer_id: 'usb', fallback_printer_id: 'p2', copy_to_pass: true },
];

describe('typed wrappers', () => {
  const fired = 'evt-fired-1';

  it('derive ticket ids and keys exactly as the hub does', () => {
    expect(kitchenTicketName(fired, 'hot', null)).toBe('kds:evt-fired-1:hot:1');
    const id = kitchenTicketId(fired, 'hot', 2);
    expect(id).toBe(hubUuidFromName('kds:evt-fired-1:hot:2'));
    expect(kitchenPrintKey(id)).toBe(`kitchen:${id}`);
    const key = voidPrintKey(voidTicketName('evt-void', 'hot'));
    expect(voidJobId(key)).toBe(hubUuidFromName('print:voidprint:void:evt-void:hot'));
  });

  it('plan a sending: tickets by station and course, the pass, nothing lost', () => {
    const input = {
      locale: 'ru' as const,
      firedEventId: fired,
      lineIds: ['a', 'b', 'c', 'd'],
      lines: [line('a', 'hot'), line('b', 'cold', 2), line('c'), line('d', 'ghost')],
      stations,
      printers: [{ id: 'p1' }, { id: 'p2' }, { id: 'usb' }, { id: 'pass' }],
      reachable: ['p1', 'p2', 'pass'],
      table: 'T5',
      orderNo: '0042',
      time: '12:00',
    };
    const plan = planKitchenTickets(input);
    expect(plan.tickets.map((t) => [t.station, t.printerId, t.ticketId])).toEqual([
      ['Горячий', 'p1', hubUuidFromName('kds:evt-fired-1:hot:1')],
      ['Sovuq', 'p2', hubUuidFromName('kds:evt-fired-1:cold:2')],
    ]);
    expect(plan.skipped).toEqual([{ stationId: 'ghost', name: 'ghost' }]);
    expect(renderPlain(plan.tickets[0].spec, 32)).toContain('Цех: Горячий');

    const pass = planPassTicket({ ...input, passPrinterId: 'pass' });
    expect(pass).not.toBeNull();
    expect(pass).not.toBe('skipped');
    if (pass && pass !== 'skipped') {
      expect(pass.ticketId).toBe(hubUuidFromName('pass:evt-fired-1'));
      expect(pass.spec.lines.map((l) => l.text)).toContain('— Issiq —');
    }
    expect(planPassTicket({ ...input, passPrinterId: 'usb' })).toBe('skipped');
  });

  it('plan cancellation tickets with their keys', () => {
    const plan = planVoidTickets({
      voidEventId: 'evt-void',
      lines: [line('a', 'hot')],
      stations,
      printers: [{ id: 'p1' }],
      reachable: ['p1'],
      orderNo: '0042',
      time: '12:10',
      takeaway: true,
      reason: 'reasonTookTooLong',
    });
    expect(plan.tickets).toHaveLength(1);
    expect(plan.tickets[0].key).toBe('voidprint:void:evt-void:hot');
    expect(plan.tickets[0].spec.lines.map((l) => l.text)).toContain('Sabab: Juda uzoq kutildi');
  });
});
