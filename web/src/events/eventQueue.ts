// Keeps the store off the tap path: events pushed by a tap are written a moment
// later in one batch. A failed write keeps every event for the next flush.
import type { Store } from '../store/store';
import type { PosEvent } from './envelope';

export const FLUSH_MS = 60;
export const BATCH_MAX = 200;
export const QUEUE_CLOSED = 'EventQueue yopilgan';

export class EventQueue {
  private readonly buffer: PosEvent[] = [];
  private timer: ReturnType<typeof setTimeout> | null = null;
  private chain: Promise<void> = Promise.resolve();
  private closed = false;
  private pushedCount = 0;

  constructor(
    private readonly store: Pick<Store, 'enqueue'>,
    private readonly flushMs: number = FLUSH_MS,
    private readonly batchMax: number = BATCH_MAX,
    private readonly onError: (error: unknown) => void = () => {},
  ) {}

  // Events pushed since the queue was made; a background job that replaces the
  // screen's state checks it did not change while the job ran.
  get pushed(): number {
    return this.pushedCount;
  }

  // Events not yet written to the store.
  get pending(): number {
    return this.buffer.length;
  }

  push(...events: PosEvent[]): void {
    if (this.closed) throw new Error(QUEUE_CLOSED);
    this.buffer.push(...events);
    this.pushedCount += events.length;
    // The window starts at the first unwritten push and is not restarted.
    if (this.timer === null) {
      this.timer = setTimeout(() => {
        this.timer = null;
        void this.flush();
      }, this.flushMs);
    }
  }

  // Completes when everything buffered so far has been written, or a write failed.
  flush(): Promise<void> {
    this.chain = this.chain.then(() => this.drain());
    return this.chain;
  }

  close(): Promise<void> {
    this.closed = true;
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    return this.flush();
  }

  // One flush: batch after batch until the buffer is empty or a write fails.
  private async drain(): Promise<void> {
    while (this.buffer.length > 0) {
      const batch = this.buffer.slice(0, this.batchMax);
      try {
        await this.store.enqueue(batch);
      } catch (error) {
        this.onError(error);
        return;
      }
      this.buffer.splice(0, batch.length);
    }
  }
}
