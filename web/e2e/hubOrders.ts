// What the tests of linked tablets read from a private hub: the stored
// events and kitchen tickets of an order (only to check what is stored), and
// a tablet of its own, linked, signed in and online.
import { type Browser, type Page, expect } from '@playwright/test';
import { type PrivateHub, linkAndSignIn } from './privateHub';

// An event as the hub stored it.
export interface StoredEvent {
  id: string;
  type: string;
  aggregate_type: string;
  aggregate_id: string;
  occurred_at: string;
  employee_id?: string;
  payload: Record<string, unknown>;
}
interface StoredTicket {
  kind: string;
  line_ids: string[];
}

export async function storedEvents(hub: PrivateHub): Promise<StoredEvent[]> {
  const answer = await hub.admin('GET', '/events');
  expect(answer.status, answer.text).toBe(200);
  return (answer.body as { events: StoredEvent[] }).events;
}

// The id of the order the hub has on the table, if any.
export async function orderOn(hub: PrivateHub, label: string): Promise<string | undefined> {
  const tableId = hub.hub.state.sections.tables.find((t) => t.number === label)!.id;
  const created = (await storedEvents(hub)).find(
    (e) => e.type === 'order.created' && (e.payload.table_ids as string[]).includes(tableId),
  );
  return created?.aggregate_id;
}

// The lines of the order's kitchen tickets, sorted.
export async function kitchenLines(hub: PrivateHub, orderId: string): Promise<string[]> {
  const answer = await hub.admin('GET', `/tickets?order_id=${orderId}`);
  expect(answer.status, answer.text).toBe(200);
  return (answer.body as { tickets: StoredTicket[] }).tickets
    .filter((t) => t.kind === 'kitchen')
    .flatMap((t) => t.line_ids)
    .sort();
}

// A tablet in a browser context of its own (its own device on the hub),
// linked, signed in and online; `errors` collects what the page threw.
export async function tablet(
  browser: Browser,
  hub: PrivateHub,
  pin: string,
): Promise<{ page: Page; errors: string[] }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await linkAndSignIn(page, hub, pin);
  await expect(page.locator('.topbar .conn')).toHaveAttribute('data-connection', 'online', { timeout: 20_000 });
  return { page, errors };
}
