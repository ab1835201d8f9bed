// One terminal of the scenario: its database (a memory store that outlives
// every reload and restart) and the page objects of its current life, wired
// by the linked start-up exactly as the page does it, talking real HTTP to
// the hub. A reload or restart ends a life: nothing of it may run again (a
// page that is gone never gets its answers), so its store and transport stop
// answering, and the next life is built from the store alone.
import { boot } from '../../src/boot/boot';
import {
  type CalcResult,
  type CheckConfig,
  currentCalc,
  setTakeawayServiceBp,
  setTenantCalc,
  takeawayServiceBp,
} from '../../src/core/checkCalc';
import { openTakeaway } from '../../src/core/courses';
import { type EventContext, type PosEvent } from '../../src/core/events';
import { uuidv7 } from '../../src/core/ids';
import { isSettled, type OrderMap, type OrderState, paymentTotals, replayOrders } from '../../src/core/orders';
import type { DeviceCreds } from '../../src/device/creds';
import { enrollByCode } from '../../src/device/enroll';
import type { HubCall } from '../../src/device/hubCall';
import { type LinkedDevice, runLinked } from '../../src/device/linked';
import { call, type Transport, type TransportResponse } from '../../src/hub/call';
import { SYNC_EVENTS_PATH } from '../../src/hub/endpoints';
import { ServerLink } from '../../src/hub/serverLink';
import { memoryStore } from '../../src/store/memoryStore';
import type { MenuItemRow, Store } from '../../src/store/store';
import { add, type Desk, tap, type TapKind } from '../sim/taps';
import type { Rng } from './prng';

// The link cycles this often here (3 s on a tablet) so a short run sees many.
export const CYCLE_MS = 40;

const never = <T>(): Promise<T> => new Promise<T>(() => {});

// A new page starts with a new core module, which knows only the built-in
// settings until the start-up installs the tenant's. The terminals of a run
// share this process's module, so each life starts by putting the module back
// to what a new page has (taken once, before any tenant's settings).
let builtIn: { calc: CheckConfig; takeawayBp: number } | null = null;
function asNewPage(): void {
  builtIn ??= { calc: currentCalc(), takeawayBp: takeawayServiceBp() };
  setTenantCalc(builtIn.calc);
  setTakeawayServiceBp(builtIn.takeawayBp);
}
export const sleep = (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms));

// Where a restart catches the push: before the request leaves, or after the
// hub answered (its answer is lost with the page).
export type PushCut = 'before-send' | 'after-answer';

interface Trap {
  cut: PushCut;
  caught: () => void;
}

// The page objects' view of the device for one life.
class Life {
  private dead = false;
  private trap: Trap | null = null;
  private afterPush: (() => Promise<void>) | null = null;
  private slowLeft = 0;
  private slowMs = 0;
  readonly store: Store;
  readonly transport: Transport;
  readonly call: HubCall;

  constructor(db: Store) {
    this.store = this.mortal(db);
    this.transport = (url, request) => this.send(url, request);
    this.call = (base, path, options) => call(base, path, { ...options, transport: this.transport });
  }

  die(): void {
    this.dead = true;
    this.trap = null;
  }

  // The next push is cut at `cut`; resolves when it was.
  trapNextPush(cut: PushCut): Promise<void> {
    return new Promise((resolve) => {
      this.trap = { cut, caught: resolve };
    });
  }

  // Runs once when the next push has its answer, before the page gets it.
  onNextPushAnswer(action: () => Promise<void>): void {
    this.afterPush = action;
  }

  // The next `count` answers arrive `ms` late (the hub has already acted).
  slowDown(count: number, ms: number): void {
    this.slowLeft = count;
    this.slowMs = ms;
  }

  // A store whose answers never reach a page that is gone.
  private mortal(db: Store): Store {
    return new Proxy(db, {
      get: (target, prop, receiver) => {
        const value: unknown = Reflect.get(target, prop, receiver);
        if (typeof value !== 'function') return value;
        return (...args: unknown[]) => {
          if (this.dead) return never();
          return Promise.resolve((value as (...a: unknown[]) => unknown).apply(target, args)).then(
            (result) => (this.dead ? never() : result),
            (error: unknown) => (this.dead ? never() : Promise.reject(error)),
          );
        };
      },
    });
  }

  private async send(url: string, request: Parameters<Transport>[1]): Promise<TransportResponse> {
    if (this.dead) return never();
    const isPush = request.method === 'POST' && new URL(url).pathname.endsWith(SYNC_EVENTS_PATH);
    const trap = isPush ? this.trap : null;
    if (trap) this.trap = null;
    if (trap?.cut === 'before-send') {
      trap.caught();
      return never();
    }
    let status: number;
    let statusText: string;
    let text: () => Promise<string>;
    try {
      const response = await fetch(url, request);
      status = response.status;
      statusText = response.statusText;
      const body = await response.text().then(
        (t) => ({ ok: true as const, t }),
        (error: unknown) => ({ ok: false as const, error }),
      );
      text = () => (body.ok ? Promise.resolve(body.t) : Promise.reject(body.error));
    } catch (error) {
      if (trap) {
        trap.caught();
        return never();
      }
      if (this.dead) return never();
      throw error;
    }
    if (trap) {
      trap.caught();
      return never();
    }
    if (isPush && this.afterPush) {
      const action = this.afterPush;
      this.afterPush = null;
      await action();
    }
    if (this.slowLeft > 0) {
      this.slowLeft -= 1;
      await sleep(this.slowMs);
    }
    if (this.dead) return never();
    return { status, statusText, text };
  }
}

// JSON with the keys of every object in order: equal states give equal texts.
function stable(value: unknown): string {
  return JSON.stringify(value, (_, v: unknown) =>
    v && typeof v === 'object' && !Array.isArray(v)
      ? Object.fromEntries(
          Object.entries(v as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)),
        )
      : v,
  );
}

// What a terminal charges for each order it shows (card, the whole order).
export const chargedFor = (orders: OrderMap): Record<string, CalcResult> =>
  Object.fromEntries(Object.entries(orders).map(([id, order]) => [id, paymentTotals(order, 'card')]));

// One line per order: number, lines with quantity and status, check states.
export function describeOrders(orders: OrderMap): string {
  return Object.values(orders)
    .map(
      (o) =>
        `${o.orderNumber ?? o.orderId} [${o.lines.map((l) => `${l.name}×${l.qty}${l.status === 'new' ? '' : ` ${l.status}`}`).join(', ')}] ${o.checks.map((c) => c.status).join('/')}`,
    )
    .sort()
    .join('; ');
}

export class Terminal implements Desk {
  // Every event this terminal made, in the order it was handed to the queue.
  readonly made: PosEvent[] = [];
  // The screen's open orders: the base with the unsent events on top.
  screen: OrderMap = {};
  employeeId: string | null = null;
  lives = 0;
  private readonly db = memoryStore();
  private life: Life | null = null;
  private device: LinkedDevice | null = null;
  private hubLink: ServerLink | null = null;
  private unload: (() => void) | null = null;
  private creds: DeviceCreds | null = null;
  menu: MenuItemRow[] = [];
  tables: string[] = [];
  private orderCount = 0;
  private revoked = false;

  constructor(
    readonly name: string,
    private readonly baseUrl: string,
    private readonly pin: string,
    // This terminal serves every second table, from this one on.
    private readonly side: 0 | 1,
  ) {}

  get deviceId(): string {
    if (!this.creds) throw new Error(`${this.name}: not linked`);
    return this.creds.deviceId;
  }

  get link(): ServerLink {
    if (!this.hubLink) throw new Error(`${this.name}: not running`);
    return this.hubLink;
  }

  get linked(): LinkedDevice {
    if (!this.device) throw new Error(`${this.name}: not running`);
    return this.device;
  }

  // Linking by code, as the link screen does.
  async enroll(code: string): Promise<void> {
    await this.db.open();
    const life = new Life(this.db);
    const result = await enrollByCode(
      {
        store: life.store,
        call: life.call,
        device: { formFactor: 'tablet', platform: 'windows', appVersion: '0.3.15' },
      },
      this.baseUrl,
      code,
    );
    life.die();
    if (result.kind !== 'linked') throw new Error(`${this.name}: linking failed: ${result.kind}`);
    this.creds = result.creds;
  }

  // A new life from the store: the linked start-up, the shell's boot, and the
  // waiter's PIN on the sign-in screen.
  async start(): Promise<void> {
    if (!this.creds) throw new Error(`${this.name}: not linked`);
    const life = new Life(this.db);
    this.life = life;
    this.lives += 1;
    asNewPage();
    const made: { link: ServerLink | null } = { link: null };
    const device = await runLinked(life.store, this.creds, {
      call: life.call,
      makeLink: (parts) => {
        made.link = new ServerLink({ ...parts, transport: life.transport, intervalMs: CYCLE_MS });
        return made.link;
      },
      drawLoading: () => {},
      drawShell: async (d) => {
        const link = made.link!;
        link.subscribe((message) => {
          if (message.kind === 'replace') {
            // Taps made since the link counted are not in its state.
            if (message.stamp !== d.queue.pushed) return false;
            this.screen = message.orders;
          } else if (message.kind === 'events') {
            this.screen = replayOrders(message.events, this.screen);
          }
        });
        const booted = await boot(d.store, link.base, (items) => link.menuExtras(items));
        this.screen = booted.orders;
        this.menu = booted.items.filter((item) => !item.stopped && item.price > 0);
        this.tables = booted.tables
          .map((t) => t.id)
          .sort()
          .filter((_, i) => i % 2 === this.side);
      },
      showEnroll: () => {
        this.revoked = true;
      },
      sleep: () => sleep(CYCLE_MS),
      onUnload: (action) => {
        this.unload = action;
      },
    });
    if (!device || this.revoked) throw new Error(`${this.name}: the device was revoked`);
    this.device = device;
    this.hubLink = made.link;
    await this.signIn();
  }

  // The PIN on the sign-in screen; the hub session follows in the background.
  async signIn(): Promise<void> {
    const check = await this.linked.signIn(this.pin);
    if (!check.ok) throw new Error(`${this.name}: sign-in refused: ${check.reason}`);
    this.employeeId = check.staff.id;
    this.linked.onLogin(this.pin);
  }

  // Waits for the hub session the sign-in asked for in the background.
  async sessionReady(): Promise<boolean> {
    return (await this.linked.sessions.sessionFor(this.employeeId ?? '')) !== null;
  }

  // The page goes away (reload, or the host restarting it): the unload hook
  // runs and the queue is closed so nothing of the flush window is lost.
  async stop(): Promise<void> {
    const device = this.linked;
    this.unload?.();
    await device.queue.close();
    this.link.stop();
    this.link.disconnectRealtime();
    this.life?.die();
    this.device = null;
    this.hubLink = null;
    this.unload = null;
  }

  // A reload shows what the page showed of this terminal's own orders.
  async reload(): Promise<void> {
    const before = this.ownOrderMap();
    await this.stop();
    await this.start();
    this.expectSameOwnOrders(before, 'page reload');
  }

  // A restart while a push is on the way: the push is cut where asked, the
  // page is gone, and a new life starts from the store. Answers whether a
  // push was caught within `waitMs` (not when none could be sent).
  async restartDuringPush(cut: PushCut, waitMs: number): Promise<boolean> {
    const caught = this.life!.trapNextPush(cut);
    await this.linked.queue.flush();
    void this.link.retrySync();
    const hit = await Promise.race([caught.then(() => true), sleep(waitMs).then(() => false)]);
    const before = this.ownOrderMap();
    await this.stop();
    await this.start();
    this.expectSameOwnOrders(before, 'restart');
    return hit;
  }

  slowDown(count: number, ms: number): void {
    this.life!.slowDown(count, ms);
  }

  onNextPushAnswer(action: () => Promise<void>): void {
    this.life!.onNextPushAnswer(action);
  }

  // ---- Taps ----

  context(): EventContext {
    const offset = this.linked.clock.offsetMs();
    return { employeeId: this.employeeId ?? undefined, ...(offset === null ? {} : { clockOffsetMs: offset }) };
  }

  commit(orderId: string, state: OrderState, events: PosEvent[]): void {
    const screen = { ...this.screen };
    if (isSettled(state)) delete screen[orderId];
    else screen[orderId] = state;
    this.screen = screen;
    this.linked.queue.push(...events);
    this.made.push(...events);
  }

  private ownOrderMap(): OrderMap {
    return Object.fromEntries(this.ownOrders().map((o) => [o.orderId, o]));
  }

  // The tapped lines (and paid checks) of this terminal must survive a new page.
  private expectSameOwnOrders(before: OrderMap, what: string): void {
    const after = this.ownOrderMap();
    if (stable(after) === stable(before)) return;
    throw new Error(
      `${this.name}: the ${what} changed what the terminal shows of its own orders\nbefore: ${describeOrders(before)}\nafter:  ${describeOrders(after)}`,
    );
  }

  ownOrders(): OrderState[] {
    return Object.values(this.screen).filter((o) => this.tables.includes(o.tableIds[0]));
  }

  // One tap chosen by the generator; a description, or null when this
  // terminal had nothing to tap.
  tap(rng: Rng, only?: TapKind): string | null {
    return tap(this, rng, only);
  }

  // A takeaway for a customer, with one dish; answers the order's id.
  openTakeaway(rng: Rng, name: string): string {
    const opened = openTakeaway(
      {
        orderId: uuidv7(),
        checkId: uuidv7(),
        name,
        orderNumber: this.nextNumber(),
        ...(this.employeeId ? { serverId: this.employeeId } : {}),
      },
      this.context(),
    );
    // The core answers a whole order state; its course view is all it declares.
    const state = opened.state as unknown as OrderState;
    this.commit(state.orderId, state, [opened.event]);
    add(this, rng, state);
    return state.orderId;
  }

  newId(): string {
    return uuidv7();
  }

  nextNumber(): string {
    this.orderCount += 1;
    return `${this.name}${this.orderCount}`;
  }

  // ---- The end of the run ----

  async queued(): Promise<number> {
    return (await this.db.queueSize()) + (this.device?.queue.pending ?? 0);
  }

  // What the terminal would show after a reload: its base with its queue on top.
  async rebuilt(): Promise<OrderMap> {
    const size = await this.db.queueSize();
    return replayOrders(size > 0 ? await this.db.peekQueue(size) : [], this.link.base);
  }

  async shutdown(): Promise<void> {
    if (this.device) await this.stop();
  }
}
