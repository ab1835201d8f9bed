import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PosEvent } from '../src/events/envelope';
import { EventQueue, QUEUE_CLOSED } from '../src/events/eventQueue';

function event(n: number): PosEvent {
  return {
    id: `e${n}`,
    type: 'order.line_added',
    aggregate_type: 'order',
    aggregate_id: 'o1',
    occurred_at: '2026-12-13T10:00:00.000Z',
    payload: { n },
    idempotency_key: `k${n}`,
  };
}
const events = (from: number, count: number) => Array.from({ length: count }, (_, i) => event(from + i));

// A store that records each write and can be made to fail.
function recordingStore() {
  const writes: string[][] = [];
  let failing = false;
  return {
    writes,
    fail(on: boolean) {
      failing = on;
    },
    async enqueue(batch: readonly PosEvent[]) {
      await Promise.resolve();
      if (failing) throw new Error('disk full');
      writes.push(batch.map((e) => e.id));
    },
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('EventQueue', () => {
  it('writes three pushes within the window as one batch in push order', async () => {
    const store = recordingStore();
    const q = new EventQueue(store);
    q.push(event(1));
    await vi.advanceTimersByTimeAsync(20);
    q.push(event(2), event(3));
    await vi.advanceTimersByTimeAsync(39);
    expect(store.writes).toEqual([]);
    expect(q.pending).toBe(3);
    await vi.advanceTimersByTimeAsync(1);
    expect(store.writes).toEqual([['e1', 'e2', 'e3']]);
    expect(q.pending).toBe(0);
    expect(q.pushed).toBe(3);
  });

  it('writes 450 events as 200, 200 and 50 in order', async () => {
    const store = recordingStore();
    const q = new EventQueue(store);
    q.push(...events(0, 450));
    await vi.advanceTimersByTimeAsync(60);
    expect(store.writes.map((w) => w.length)).toEqual([200, 200, 50]);
    expect(store.writes.flat()).toEqual(events(0, 450).map((e) => e.id));
  });

  it('keeps everything when the store fails and writes old and new together after it recovers', async () => {
    const store = recordingStore();
    const errors: unknown[] = [];
    const q = new EventQueue(store, 60, 200, (e) => errors.push(e));
    store.fail(true);
    q.push(event(1), event(2));
    await vi.advanceTimersByTimeAsync(60);
    expect(errors).toHaveLength(1);
    expect(q.pending).toBe(2);
    // No retry timer of its own.
    await vi.advanceTimersByTimeAsync(1000);
    expect(errors).toHaveLength(1);
    store.fail(false);
    q.push(event(3));
    await vi.advanceTimersByTimeAsync(60);
    expect(store.writes).toEqual([['e1', 'e2', 'e3']]);
  });

  it('appends events pushed while a write is in flight to the same flush', async () => {
    let release: () => void = () => {};
    const writes: string[][] = [];
    const q = new EventQueue({
      enqueue: (batch) => {
        writes.push(batch.map((e) => e.id));
        return writes.length === 1 ? new Promise<void>((r) => (release = r)) : Promise.resolve();
      },
    });
    q.push(event(1));
    await vi.advanceTimersByTimeAsync(60);
    q.push(event(2));
    const done = q.flush();
    release();
    await done;
    await vi.advanceTimersByTimeAsync(60);
    expect(writes).toEqual([['e1'], ['e2']]);
    expect(q.pending).toBe(0);
  });

  it('never runs two writes at once', async () => {
    let running = 0;
    let most = 0;
    const q = new EventQueue(
      {
        enqueue: async () => {
          running++;
          most = Math.max(most, running);
          await new Promise((r) => setTimeout(r, 5));
          running--;
        },
      },
      60,
      2,
    );
    q.push(...events(0, 5));
    const a = q.flush();
    const b = q.flush();
    await vi.advanceTimersByTimeAsync(100);
    await Promise.all([a, b]);
    expect(most).toBe(1);
  });

  it('close writes the buffer at once and refuses later pushes', async () => {
    const store = recordingStore();
    const q = new EventQueue(store);
    q.push(event(1));
    await q.close();
    expect(store.writes).toEqual([['e1']]);
    expect(() => q.push(event(2))).toThrowError(QUEUE_CLOSED);
    await vi.advanceTimersByTimeAsync(100);
    expect(store.writes).toHaveLength(1);
  });
});
