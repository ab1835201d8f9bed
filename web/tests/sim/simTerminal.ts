// One terminal of the simulation: its database (outlives every life), the
// bridge to it, and the page objects of its current life, wired by the
// linked start-up as the page does it, on the simulation's clock and
// network. Its own clock may run off the common time (`skewMs`). A graceful
// restart closes the queue first; a crash loses what was not yet in the
// database, which is then no longer expected anywhere. The terminals share
// this process's core module and with it the tenant's settings, which all of
// them install alike (a new page's start from built-in settings is the
// scenario's subject, not this one's: lives here start while others tap).
import { boot } from '../../src/boot/boot';
import type { EventContext, PosEvent } from '../../src/core/events';
import { uuidv7 } from '../../src/core/ids';
import { isSettled, type OrderMap, type OrderState, replayOrders } from '../../src/core/orders';
import type { DeviceCreds } from '../../src/device/creds';
import { enrollByCode } from '../../src/device/enroll';
import type { HubCall } from '../../src/device/hubCall';
import { type LinkedDevice, runLinked } from '../../src/device/linked';
import { call, type Transport } from '../../src/hub/call';
import type { RealtimeSocket } from '../../src/hub/realtime';
import { ServerLink } from '../../src/hub/serverLink';
import { memoryStore } from '../../src/store/memoryStore';
import type { MenuItemRow } from '../../src/store/store';
import { Bridge } from './bridge';
import type { Network } from './network';
import type { Desk } from './taps';

export type Phase = 'down' | 'starting' | 'up' | 'stopping';

// The realtime channel never connects here: the link's cycle is what syncs.
const silentSocket = (): RealtimeSocket => ({
  active: false,
  on: () => undefined,
  timeout: () => ({ emit: () => undefined }),
  connect: () => undefined,
  disconnect: () => undefined,
});

export class SimTerminal implements Desk {
  // Every event handed to the queue and not lost in a crash, in order.
  readonly made: PosEvent[] = [];
  // Position of every event ever made, for the order check.
  readonly position = new Map<string, number>();
  // Events that were only in the page's memory when it crashed.
  lostInCrash = 0;
  screen: OrderMap = {};
  skewMs = 0;
  lives = 0;
  phase: Phase = 'down';
  tables: string[] = [];
  menu: MenuItemRow[] = [];
  employeeId: string | null = null;
  readonly bridge: Bridge;
  private readonly db = memoryStore();
  private life: { alive: boolean } | null = null;
  private device: LinkedDevice | null = null;
  private hubLink: ServerLink | null = null;
  private unload: (() => void) | null = null;
  private creds: DeviceCreds | null = null;
  private orderCount = 0;
  private madeCount = 0;
  // A failure of a background start or stop, raised by the next check.
  failure: Error | null = null;

  constructor(
    readonly name: string,
    private readonly network: Network,
    private readonly baseUrl: string,
    private readonly pin: string,
    // This terminal serves every `of`-th table, from this one on.
    private readonly side: number,
    private readonly of: number,
    private readonly publicKey: () => Promise<string>,
  ) {
    this.bridge = new Bridge(this.db);
  }

  readonly now = (): number => Date.now() + this.skewMs;

  get deviceId(): string {
    if (!this.creds) throw new Error(`${this.name}: not linked`);
    return this.creds.deviceId;
  }

  get deviceIdIfLinked(): string | null {
    return this.creds?.deviceId ?? null;
  }

  get up(): boolean {
    return this.phase === 'up';
  }

  get linked(): LinkedDevice {
    if (!this.device) throw new Error(`${this.name}: not running`);
    return this.device;
  }

  get link(): ServerLink {
    if (!this.hubLink) throw new Error(`${this.name}: not running`);
    return this.hubLink;
  }

  private newLife(): { alive: () => boolean; transport: Transport; call: HubCall } {
    const life = { alive: true };
    this.life = life;
    const alive = () => life.alive;
    const transport = this.network.transport(this.name, alive);
    return { alive, transport, call: (base, path, options) => call(base, path, { ...options, transport }) };
  }

  // Linking by code, as the link screen does.
  async enroll(code: string): Promise<void> {
    const { alive, call: hubCall } = this.newLife();
    const result = await enrollByCode(
      {
        store: this.bridge.storeFor(alive),
        call: hubCall,
        device: { formFactor: 'tablet', platform: 'windows', appVersion: '0.3.15' },
        publicKey: this.publicKey,
      },
      this.baseUrl,
      code,
    );
    this.life!.alive = false;
    if (result.kind !== 'linked') throw new Error(`${this.name}: linking failed: ${result.kind}`);
    this.creds = result.creds;
  }

  // A new life from the database; runs in the background of the schedule.
  begin(): void {
    this.phase = 'starting';
    this.start().then(
      () => (this.phase = 'up'),
      (error: unknown) => (this.failure ??= error instanceof Error ? error : new Error(String(error))),
    );
  }

  private async start(): Promise<void> {
    if (!this.creds) throw new Error(`${this.name}: not linked`);
    const { alive, transport, call: hubCall } = this.newLife();
    this.lives += 1;
    let revoked = false;
    const made: { link: ServerLink | null } = { link: null };
    const device = await runLinked(this.bridge.storeFor(alive), this.creds, {
      call: hubCall,
      now: this.now,
      makeLink: (parts) => {
        made.link = new ServerLink({ ...parts, transport, now: this.now, socketFactory: silentSocket });
        return made.link;
      },
      drawLoading: () => {},
      drawShell: async (d) => {
        const link = made.link!;
        link.subscribe((message) => {
          if (!alive()) return;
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
          .filter((_, i) => i % this.of === this.side);
      },
      showEnroll: () => {
        revoked = true;
      },
      onUnload: (action) => {
        this.unload = action;
      },
    });
    if (!device || revoked) throw new Error(`${this.name}: the device was revoked`);
    this.device = device;
    this.hubLink = made.link;
    if (!device.sessions.present()) await this.signIn();
  }

  // The PIN on the sign-in screen; the hub session follows in the background.
  async signIn(): Promise<void> {
    const check = await this.linked.signIn(this.pin);
    if (!check.ok) throw new Error(`${this.name}: sign-in refused: ${check.reason}`);
    this.employeeId = check.staff.id;
    this.linked.onLogin(this.pin);
  }

  // The page goes away (reload or the host restarting it): the queue is
  // closed so nothing of the flush window is lost. In the background.
  end(): void {
    this.phase = 'stopping';
    this.stop().then(
      () => (this.phase = 'down'),
      (error: unknown) => (this.failure ??= error instanceof Error ? error : new Error(String(error))),
    );
  }

  private async stop(): Promise<void> {
    const device = this.linked;
    this.unload?.();
    await device.queue.close();
    this.die();
  }

  // The process dies at once: what the database had not taken is gone.
  crash(): string {
    const dropped = this.bridge.crash();
    this.die();
    const kept = this.made.filter((e) => this.bridge.accepted.has(e.id));
    const lost = this.made.length - kept.length;
    this.made.splice(0, this.made.length, ...kept);
    this.lostInCrash += lost;
    return `${dropped} store calls never ran, ${lost} events only in memory`;
  }

  private die(): void {
    this.hubLink?.stop();
    this.hubLink?.disconnectRealtime();
    if (this.life) this.life.alive = false;
    this.phase = 'down';
    this.device = null;
    this.hubLink = null;
    this.unload = null;
  }

  // ---- The desk of the taps ----

  context(): EventContext {
    const offset = this.linked.clock.offsetMs();
    return {
      employeeId: this.employeeId ?? undefined,
      now: this.now,
      ...(offset === null ? {} : { clockOffsetMs: offset }),
    };
  }

  newId(): string {
    return uuidv7(this.now());
  }

  nextNumber(): string {
    this.orderCount += 1;
    return `${this.name}${this.orderCount}`;
  }

  ownOrders(): OrderState[] {
    return Object.values(this.screen).filter((o) => this.tables.includes(o.tableIds[0]));
  }

  commit(orderId: string, state: OrderState, events: PosEvent[]): void {
    const screen = { ...this.screen };
    if (isSettled(state)) delete screen[orderId];
    else screen[orderId] = state;
    this.screen = screen;
    this.linked.queue.push(...events);
    for (const e of events) this.position.set(e.id, this.madeCount++);
    this.made.push(...events);
  }

  // ---- Once quiet ----

  get unsent(): number {
    return this.bridge.queued.size + (this.device?.queue.pending ?? 0);
  }

  // What the terminal would show after a restart: its base with its queue on top.
  async rebuilt(): Promise<OrderMap> {
    const size = await this.db.queueSize();
    return replayOrders(size > 0 ? await this.db.peekQueue(size) : [], this.link.base);
  }
}
