// A hub-dev of one test's own, started in this process and serving the built
// page, so a test may change the restaurant (hall, settings) without touching
// the hub the other tests share. Also linking a page to it and signing in.
import { resolve } from 'node:path';
import { type Page, expect } from '@playwright/test';

export interface Enrolled {
  device_id: string;
  device_token: string;
}

export interface Answer {
  status: number;
  body: unknown;
  text: string;
}

// A reference row as the hub keeps it (snake_case).
export interface HubRow {
  id: string;
  number?: string;
  [field: string]: unknown;
}

export interface HubTenant {
  settings: { pos?: Record<string, unknown>; [group: string]: unknown };
  [field: string]: unknown;
}

export interface PrivateHub {
  url: string;
  hub: { state: { sections: { tables: HubRow[]; service_areas: HubRow[]; tenant: HubTenant } } };
  admin(method: string, path: string, body?: unknown): Promise<Answer>;
  enroll(): Promise<Enrolled>;
  signIn(device: Enrolled, pin?: string): Promise<unknown>;
  push(device: Enrolled, session: unknown, events: unknown[]): Promise<Answer>;
  close(): Promise<void>;
}

type Staff = Record<'manager' | 'waiter' | 'secondWaiter' | 'cashier', { id: string; pin: string }>;

interface HubKit {
  startHub(options: { now: () => number; pageDir: string }): Promise<PrivateHub>;
  STAFF: Staff;
}

const HUB_DEV = resolve(import.meta.dirname, '../../hub-dev');
const PAGE = resolve(import.meta.dirname, '../dist');

export async function startPrivateHub(): Promise<{ hub: PrivateHub; staff: Staff }> {
  const kit = (await import(resolve(HUB_DEV, 'testkit/hub.mjs'))) as HubKit;
  return { hub: await kit.startHub({ now: Date.now, pageDir: PAGE }), staff: kit.STAFF };
}

// An admin request that must succeed (the path after /__admin).
export async function admin(hub: PrivateHub, method: string, path: string, body?: unknown): Promise<void> {
  const answer = await hub.admin(method, path, body);
  expect(answer.status, answer.text).toBe(200);
}

// The tenant's idle-lock minutes, as the owner sets them.
export async function setIdleLockMinutes(hub: PrivateHub, minutes: number): Promise<void> {
  const tenant = hub.hub.state.sections.tenant;
  await admin(hub, 'PUT', '/reference/tenant', {
    ...tenant,
    settings: { ...tenant.settings, pos: { ...tenant.settings.pos, idle_lock_minutes: minutes } },
  });
}

// Links the page by a connection code and signs in with the PIN: the hall shows.
export async function linkAndSignIn(page: Page, hub: PrivateHub, pin: string): Promise<void> {
  const code = ((await hub.admin('POST', '/enrollment-codes')).body as { code: string }).code;
  await page.goto(`${hub.url}/?server=/api`);
  await page.getByTestId('connection-code').fill(code);
  await page.getByRole('button', { name: 'Ulash' }).click();
  await page.getByRole('button', { name: 'PIN kiritish' }).click({ timeout: 20_000 });
  for (const d of pin) await page.locator(`.keypad button[data-key="${d}"]`).click();
  await expect(page.locator('.area-tabs')).toBeVisible({ timeout: 10_000 });
}
