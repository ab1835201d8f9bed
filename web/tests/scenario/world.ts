// The hub side of the scenario: hub-dev in this process on a loopback port on
// the real clock (the terminals' clock too), and the hub's fault switches.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

// What the scenario uses of hub-dev's test kit (plain JavaScript).
interface HubKit {
  startHub(options: { now: () => number }): Promise<RunningHub>;
  STAFF: Record<'manager' | 'waiter' | 'cashier' | 'host', { id: string; pin: string }>;
}

interface AdminAnswer {
  status: number;
  body: unknown;
  text: string;
}

interface RunningHub {
  url: string;
  hub: { book: { orders: Record<string, unknown> }; core: { call(name: string, args: unknown[]): unknown } };
  admin(method: string, path: string, body?: unknown): Promise<AdminAnswer>;
  close(): Promise<void>;
}

export interface StoredEvent {
  id: string;
  seq: number;
  device_id: string;
}

export type HubFault = 'offline' | 'status5xx' | 'stall' | null;

const KIT = resolve(import.meta.dirname, '../../../hub-dev/testkit/hub.mjs');
const DEMO_TENANT = resolve(import.meta.dirname, '../../../hub-dev/demo/tenant.json');

export class World {
  fault: HubFault = null;

  private constructor(
    private readonly running: RunningHub,
    readonly staff: HubKit['STAFF'],
  ) {}

  static async start(): Promise<World> {
    const kit = (await import(/* @vite-ignore */ KIT)) as HubKit;
    return new World(await kit.startHub({ now: Date.now }), kit.STAFF);
  }

  get url(): string {
    return this.running.url;
  }

  private async admin(method: string, path: string, body?: unknown): Promise<unknown> {
    const answer = await this.running.admin(method, path, body);
    if (answer.status !== 200) throw new Error(`admin ${method} ${path}: ${answer.status} ${answer.text}`);
    return answer.body;
  }

  async enrollmentCode(): Promise<string> {
    return ((await this.admin('POST', '/enrollment-codes')) as { code: string }).code;
  }

  async setFault(fault: Exclude<HubFault, null>, extra: Record<string, unknown> = {}): Promise<void> {
    await this.admin('POST', '/fault', { fault, ...extra });
    this.fault = fault;
  }

  async heal(): Promise<void> {
    await this.admin('POST', '/fault', { fault: 'clear' });
    this.fault = null;
  }

  async expireSessions(): Promise<void> {
    await this.admin('POST', '/sessions/expire', {});
  }

  // The owner replaces a reference section (the tenant's settings, the roles'
  // rights); devices get it with their next delta.
  async setSection(name: string, value: unknown): Promise<void> {
    await this.admin('PUT', `/reference/${name}`, value);
  }

  // The owner changes the tenant's settings (the demo tenant with these
  // members of its settings replaced).
  async setTenantSettings(change: Record<string, unknown>): Promise<void> {
    const demo = JSON.parse(readFileSync(DEMO_TENANT, 'utf8')) as { tenant: { settings: Record<string, unknown> } };
    await this.setSection('tenant', { ...demo.tenant, settings: { ...demo.tenant.settings, ...change } });
  }

  // What the hub charges for each open order (card, the whole order), computed
  // by the hub's own copy of the shared rules with its own settings.
  get openTotals(): Record<string, unknown> {
    const { book, core } = this.running.hub;
    return Object.fromEntries(
      Object.entries(book.orders).map(([id, order]) => [id, core.call('paymentTotals', [order, 'card', null, null])]),
    );
  }

  // What the hub stored for one device, in the hub's sequence.
  async storedEvents(deviceId: string): Promise<StoredEvent[]> {
    const answer = (await this.admin('GET', `/events?device_id=${encodeURIComponent(deviceId)}`)) as {
      events: StoredEvent[];
    };
    return answer.events;
  }

  // The hub's open orders, replayed from what it accepted.
  get openOrders(): Record<string, unknown> {
    return this.running.hub.book.orders;
  }

  close(): Promise<void> {
    return this.running.close();
  }
}
