// hub-dev in this process without a socket: its own request handler (routes,
// authentication, intake of pushes, pulls, snapshots) is called with a
// request and a response made in memory, on the simulation's clock.
import { Readable } from 'node:stream';
import { resolve } from 'node:path';
import type { TransportRequest } from '../../src/hub/call';

export interface HubAnswer {
  status: number;
  text: string;
}

export interface StoredRecord {
  seq: number;
  id: string;
  device_id: string;
}

interface RunningHub {
  hub: {
    state: { events: StoredRecord[]; codes: unknown[] };
    book: { orders: Record<string, unknown> };
    core: { call(name: string, args: unknown[]): unknown };
    clockOffsetMs: number;
  };
  server: { listeners(event: 'request'): ((req: unknown, res: unknown) => Promise<void> | void)[] };
  enrollmentCode(ttlMs?: number): { code: string };
  close(): Promise<void>;
}

interface HubModule {
  createHub(options: {
    now: () => number;
    log: (line: string) => void;
    printSpoolMs: number;
    pinHashCost: number;
  }): Promise<RunningHub>;
}

const HUB_MODULE = resolve(import.meta.dirname, '../../../hub-dev/src/hub.mjs');
// Sign-ins are many here: the PIN hashes are made cheap (scrypt's smallest cost).
const PIN_HASH_COST = 2;

// The parts of a server response the handler writes to.
class MemoryResponse {
  status = 200;
  headersSent = false;
  destroyed = false;
  private readonly finished: Promise<HubAnswer>;
  private finish!: (answer: HubAnswer) => void;

  constructor() {
    this.finished = new Promise((done) => (this.finish = done));
  }

  get answer(): Promise<HubAnswer> {
    return this.finished;
  }

  setHeader(): void {}

  on(): this {
    return this;
  }

  writeHead(status: number): this {
    this.status = status;
    this.headersSent = true;
    return this;
  }

  end(text = ''): void {
    this.headersSent = true;
    this.finish({ status: this.status, text: String(text) });
  }
}

export class VirtualHub {
  private constructor(
    private readonly running: RunningHub,
    private readonly handle: (req: unknown, res: unknown) => Promise<void> | void,
  ) {}

  static async start(now: () => number): Promise<VirtualHub> {
    const { createHub } = (await import(/* @vite-ignore */ HUB_MODULE)) as HubModule;
    const running = await createHub({ now, log: () => {}, printSpoolMs: 0, pinHashCost: PIN_HASH_COST });
    const [handle] = running.server.listeners('request');
    return new VirtualHub(running, handle);
  }

  // One request as the handler sees it from a socket; answers what it wrote.
  async answer(url: string, request: Pick<TransportRequest, 'method' | 'headers' | 'body'>): Promise<HubAnswer> {
    const { pathname, search } = new URL(url);
    const headers = Object.fromEntries(Object.entries(request.headers).map(([k, v]) => [k.toLowerCase(), v]));
    const req = Object.assign(Readable.from(request.body === undefined ? [] : [Buffer.from(request.body)]), {
      method: request.method,
      url: pathname + search,
      headers,
      socket: { remoteAddress: '127.0.0.1', destroy() {} },
    });
    const res = new MemoryResponse();
    await this.handle(req, res);
    return res.answer;
  }

  enrollmentCode(): string {
    return this.running.enrollmentCode().code;
  }

  // The hub's clock runs this far from the terminals' common time.
  set skewMs(ms: number) {
    this.running.hub.clockOffsetMs = ms;
  }

  get skewMs(): number {
    return this.running.hub.clockOffsetMs;
  }

  get stored(): readonly StoredRecord[] {
    return this.running.hub.state.events;
  }

  get openOrders(): Record<string, unknown> {
    return this.running.hub.book.orders;
  }

  // What the hub charges for each open order (card, the whole order).
  get openTotals(): Record<string, unknown> {
    const { book, core } = this.running.hub;
    return Object.fromEntries(
      Object.entries(book.orders).map(([id, order]) => [id, core.call('paymentTotals', [order, 'card', null, null])]),
    );
  }

  close(): Promise<void> {
    return this.running.close();
  }
}
