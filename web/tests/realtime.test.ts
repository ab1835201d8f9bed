// The realtime channel against the real hub-dev: it comes back by itself
// whenever the hub ends it, refuses it, or is not there yet.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { LogLevel } from '../src/hub/logSink';
import { type RealtimeMessage, connectRealtime, reopenDelayMs } from '../src/hub/realtime';

// What these tests use of hub-dev (plain JavaScript).
interface Answer {
  status: number;
  body: unknown;
  text: string;
}

interface Enrolled {
  device_id: string;
  device_token: string;
  location_id: string;
}

interface RunningHub {
  url: string;
  admin(method: string, path: string, body?: unknown): Promise<Answer>;
  enroll(): Promise<Enrolled>;
  close(): Promise<void>;
}

interface HubKit {
  startHub(options?: { stateFile?: string }): Promise<RunningHub>;
}

interface HubApp {
  listen(port: number, host: string): Promise<unknown>;
  close(): Promise<void>;
}

interface HubModule {
  createHub(options: { stateFile: string; log: (line: string) => void }): Promise<HubApp>;
}

const HUB_DEV = resolve(import.meta.dirname, '../../hub-dev');
const kit = () => import(/* @vite-ignore */ join(HUB_DEV, 'testkit/hub.mjs')) as Promise<HubKit>;
const hubModule = () => import(/* @vite-ignore */ join(HUB_DEV, 'src/hub.mjs')) as Promise<HubModule>;

// What the channel reported: connection changes, signals, routed messages, log lines.
function observer() {
  const seen = {
    connections: [] as boolean[],
    signals: 0,
    messages: [] as RealtimeMessage[],
    log: [] as [LogLevel, string][],
  };
  const handlers = {
    signal: () => void (seen.signals += 1),
    message: (m: RealtimeMessage) => void seen.messages.push(m),
    connection: (connected: boolean) => void seen.connections.push(connected),
    log: (level: LogLevel, line: string) => void seen.log.push([level, line]),
  };
  return { seen, handlers };
}

const target = (url: string, device: Enrolled) => ({
  baseUrl: url,
  deviceToken: device.device_token,
  deviceId: device.device_id,
  locationId: device.location_id,
});

const WAIT = { timeout: 15_000, interval: 20 };

async function admin(hub: RunningHub, path: string, body: unknown): Promise<void> {
  const answer = await hub.admin('POST', path, body);
  if (answer.status !== 200) throw new Error(`admin ${path}: ${answer.status} ${answer.text}`);
}

// A message only a subscribed channel receives.
async function expectSubscribed(hub: RunningHub, device: Enrolled, seen: ReturnType<typeof observer>['seen']) {
  const before = seen.messages.length;
  await vi.waitFor(async () => {
    await admin(hub, '/realtime', { channel: `device:${device.device_id}`, type: 'inbox.created', payload: {} });
    expect(seen.messages.length).toBeGreaterThan(before);
  }, WAIT);
  expect(seen.messages.at(-1)?.type).toBe('inbox.created');
}

describe('realtime channel against hub-dev', () => {
  const cleanups: (() => Promise<void> | void)[] = [];
  afterEach(async () => {
    for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
  });

  it('waits 1 s before opening the channel again, twice as long each time, at most 10 s', () => {
    expect([0, 1, 2, 3, 4, 5, 10].map(reopenDelayMs)).toEqual([1_000, 2_000, 4_000, 8_000, 10_000, 10_000, 10_000]);
  });

  it('comes back, subscribed and with a pull, after the hub drops the connection', { timeout: 30_000 }, async () => {
    const hub = await (await kit()).startHub();
    cleanups.push(() => hub.close());
    const device = await hub.enroll();
    const { seen, handlers } = observer();
    const close = connectRealtime(target(hub.url, device), handlers);
    cleanups.push(close);
    await vi.waitFor(() => expect(seen.signals).toBeGreaterThanOrEqual(1), WAIT);

    // The offline switch ends every device's connection; the hub is back at once.
    await admin(hub, '/fault', { fault: 'offline' });
    await vi.waitFor(() => expect(seen.connections).toEqual([true, false]), WAIT);
    await admin(hub, '/fault', { fault: 'clear' });
    const signalsBefore = seen.signals;
    await vi.waitFor(() => expect(seen.connections).toEqual([true, false, true]), WAIT);
    // Subscribed again, and one pull for what changed while away.
    await vi.waitFor(() => expect(seen.signals).toBeGreaterThan(signalsBefore), WAIT);
    await expectSubscribed(hub, device, seen);
  });

  it('keeps trying while the hub refuses the handshake and connects once it accepts', { timeout: 30_000 }, async () => {
    const hub = await (await kit()).startHub();
    cleanups.push(() => hub.close());
    const device = await hub.enroll();
    await admin(hub, '/fault', { fault: 'offline' });
    const { seen, handlers } = observer();
    const close = connectRealtime(target(hub.url, device), handlers);
    cleanups.push(close);
    await vi.waitFor(
      () => expect(seen.log).toEqual([['warn', 'realtime: hub ulanishni rad etdi (EDGE_OFFLINE), qayta urinadi']]),
      WAIT,
    );
    expect(seen.connections).toEqual([]);

    await admin(hub, '/fault', { fault: 'clear' });
    await vi.waitFor(() => expect(seen.connections).toEqual([true]), WAIT);
    await expectSubscribed(hub, device, seen);
    // The refusal was written once, not once per try.
    expect(seen.log).toHaveLength(1);
  });

  it('connects once a hub that was not running comes up', { timeout: 30_000 }, async () => {
    const { startHub } = await kit();
    const stateFile = join(mkdtempSync(join(tmpdir(), 'kavrol-realtime-')), 'hub.json');
    // The device was linked to this hub, which is then stopped.
    const first = await startHub({ stateFile });
    const device = await first.enroll();
    const { url } = first;
    await first.close();

    const { seen, handlers } = observer();
    const close = connectRealtime(target(url, device), handlers);
    cleanups.push(close);
    // The same hub starts again; its first try was refused while it loaded.
    const again = await (await hubModule()).createHub({ stateFile, log: () => {} });
    cleanups.push(() => again.close());
    expect(seen.connections).toEqual([]);
    await again.listen(Number(new URL(url).port), '127.0.0.1');
    await vi.waitFor(() => expect(seen.connections).toEqual([true]), WAIT);
    await vi.waitFor(() => expect(seen.signals).toBeGreaterThanOrEqual(1), WAIT);
  });
});
