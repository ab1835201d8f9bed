// A working hall for the end-to-end tests, made through a private hub: tables
// waiting for cleaning, and orders another terminal has on tables.
import { randomUUID } from 'node:crypto';
import { resolve } from 'node:path';
import { expect } from '@playwright/test';
import { type PrivateHub, admin } from './privateHub';

type EventKit = {
  event: (type: string, aggregateType: string, aggregateId: string, payload: unknown, extra?: unknown) => unknown;
};
const kit = () => import(resolve(import.meta.dirname, '../../hub-dev/testkit/hub.mjs')) as Promise<EventKit>;

const idOf = (hub: PrivateHub, label: string) => hub.hub.state.sections.tables.find((t) => t.number === label)!.id;

export async function markDirty(hub: PrivateHub, labels: readonly string[]): Promise<void> {
  const tables = hub.hub.state.sections.tables;
  const dirtySince = new Date().toISOString();
  await admin(
    hub,
    'PUT',
    '/reference/tables',
    tables.map((t) => (labels.includes(t.number ?? '') ? { ...t, dirty_since: dirtySince } : t)),
  );
}

export interface Seating {
  label: string;
  minutesAgo?: number;
  guests?: number;
  // One line of plov: how many, at what price (tiyin).
  qty?: number;
  price?: number;
  // The check was asked for: the table is paying.
  checkLocked?: boolean;
}

// Another terminal opens one order per seating, each with one line, as the waiter.
export async function seatTables(
  hub: PrivateHub,
  waiter: { id: string; pin: string },
  seatings: readonly Seating[],
): Promise<void> {
  const { event } = await kit();
  const events = seatings.flatMap(
    ({ label, minutesAgo = 0, guests = 2, qty = 2, price = 3_500_000, checkLocked = false }) => {
      const orderId = randomUUID();
      const checkId = randomUUID();
      const by = { employee_id: waiter.id, occurred_at: new Date(Date.now() - minutesAgo * 60_000).toISOString() };
      const line = {
        line_id: randomUUID(),
        menu_item_id: randomUUID(),
        name: 'Osh',
        qty,
        unit_price: price,
        tax_rate_bp: 1200,
      };
      return [
        event(
          'order.created',
          'order',
          orderId,
          { check_id: checkId, table_ids: [idOf(hub, label)], guest_count: guests, server_id: waiter.id },
          by,
        ),
        event('order.line_added', 'order', orderId, line, by),
        ...(checkLocked ? [event('check.locked', 'check', checkId, {}, by)] : []),
      ];
    },
  );
  const other = await hub.enroll();
  const session = await hub.signIn(other, waiter.pin);
  const pushed = await hub.push(other, session, events);
  expect(pushed.status, pushed.text).toBe(200);
}
