import { describe, expect, it, vi } from 'vitest';
import type { ReadyTicket } from '../src/hub/realtimeRoutes';
import { acceptReady, readyLine } from '../src/shell/readyAlerts';
import { TOAST_MS, toaster } from '../src/shell/toaster';

const ticket = (ticketId: string, over: Partial<ReadyTicket> = {}): ReadyTicket => ({
  ticketId,
  orderId: 'o1',
  orderNumber: '12',
  table: '5',
  stationName: 'Hot',
  names: ['Plov'],
  serverIds: ['w1'],
  ...over,
});

describe('ready alerts', () => {
  it.each([
    ['for the waiter of the order', 'w1', true, ['t1']],
    ['for another waiter’s order', 'w2', true, null],
    ['nobody signed in', null, true, null],
    ['alerts switched off', 'w1', false, null],
  ] as const)('%s', (_, employeeId, on, shown) => {
    const next = acceptReady([], ticket('t1'), employeeId, on);
    expect(next?.map((a) => a.ticketId) ?? null).toEqual(shown);
  });

  it('a new word on a ticket replaces its alert, and the sixth drops the oldest', () => {
    let alerts: ReadyTicket[] = [];
    for (const id of ['t1', 't2', 't3', 't4', 't5']) alerts = acceptReady(alerts, ticket(id), 'w1', true)!;
    alerts = acceptReady(alerts, ticket('t2', { names: ['Plov', 'Non'] }), 'w1', true)!;
    expect(alerts.map((a) => a.ticketId)).toEqual(['t1', 't3', 't4', 't5', 't2']);
    expect(alerts[4].names).toEqual(['Plov', 'Non']);
    alerts = acceptReady(alerts, ticket('t6'), 'w1', true)!;
    expect(alerts.map((a) => a.ticketId)).toEqual(['t3', 't4', 't5', 't2', 't6']);
  });

  const t = (key: string) => ({ table: 'Table', readyForPickup: 'Ready for pickup' })[key] ?? key;
  it.each([
    ['at a table', ticket('t1', { names: ['Plov', 'Non'] }), 'Table 5 · Plov, Non · Ready for pickup'],
    ['takeaway: the order number', ticket('t1', { table: null }), '12 · Plov · Ready for pickup'],
    ['neither known', ticket('t1', { table: null, orderNumber: null }), 'Plov · Ready for pickup'],
  ])('the line %s', (_, alert, line) => {
    expect(readyLine(alert, t)).toBe(line);
  });
});

describe('the toast', () => {
  it('shows one line for 4 s; a new one replaces it and starts the time again', () => {
    vi.useFakeTimers();
    try {
      const toast = toaster();
      const seen: (string | null)[] = [];
      toast.subscribe((text) => seen.push(text));
      toast.show('first');
      vi.advanceTimersByTime(TOAST_MS - 1);
      toast.show('second');
      vi.advanceTimersByTime(TOAST_MS - 1);
      expect(seen).toEqual(['first', 'second']);
      vi.advanceTimersByTime(1);
      expect(seen).toEqual(['first', 'second', null]);
    } finally {
      vi.useRealTimers();
    }
  });
});
