// A failed local write leaves the tapped events in memory only, where a
// restart would lose them: the linked device logs it, tells the screen, and
// writes them after the next link cycle once the store answers again.
import { describe, expect, it } from 'vitest';
import { wireDevice, type LinkPort } from '../src/device/linked';
import type { PosEvent } from '../src/events/envelope';
import type { LogLevel } from '../src/hub/logSink';
import { memoryStore } from '../src/store/memoryStore';
import { useCore } from './coreFixture';
import { FakeHub } from './fakeHub';

useCore();

const CREDS = {
  baseUrl: 'http://hub.test',
  deviceId: '0193b7a2-0000-7000-8000-00000000d001',
  deviceToken: 'device-token',
  tenantId: '0193b7a2-0000-7000-8000-00000000a001',
  locationId: '0193b7a2-0000-7000-8000-00000000b001',
};

const tap: PosEvent = {
  id: 'e1',
  type: 'order.line_added',
  aggregate_type: 'order',
  aggregate_id: 'o1',
  occurred_at: '2026-12-14T02:00:00.000Z',
  payload: {},
  idempotency_key: 'e1',
};

describe('a failed write of queued events', () => {
  it('is logged and shown, and written after the next link cycle', async () => {
    const store = memoryStore();
    await store.open();
    const write = store.enqueue.bind(store);
    let broken = true;
    store.enqueue = (events) => (broken ? Promise.reject(new Error('database or disk is full')) : write(events));
    const afterTick: (() => Promise<void>)[] = [];
    const lines: [LogLevel, string][] = [];
    const device = wireDevice(store, CREDS, {
      call: new FakeHub().call,
      makeLink: () => ({ onAfterTick: (job: () => Promise<void>) => afterTick.push(job) }) as unknown as LinkPort,
      log: (level, line) => lines.push([level, line]),
    });
    const shown: boolean[] = [];
    device.onQueueFailing((failing) => shown.push(failing));

    device.queue.push(tap);
    await device.queue.flush();
    expect(lines).toEqual([['error', 'navbat: lokal yozuv xatosi: Error: database or disk is full']]);
    expect(shown).toEqual([true]);
    for (const job of afterTick) await job();
    expect(shown, 'still failing: nothing changes').toEqual([true]);

    broken = false;
    for (const job of afterTick) await job();
    expect(shown).toEqual([true, false]);
    expect(await store.queueSize()).toBe(1);
    expect(device.queue.pending).toBe(0);
  });
});
