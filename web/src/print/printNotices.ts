// What the screens show about paper that did not come out: the stations the
// last sending left without a ticket, the jobs the hub says failed, and the
// local prints the hub refused to take. Plus the hub's live print messages.
import type { RealtimeMessage } from '../hub/realtime';
import type { FailedStation } from './kitchenFallback';

export interface PrintFailure {
  jobId: string;
  expired: boolean;
  error: string | null;
  kind: string | null;
  orderId: string | null;
  table: string | null;
  orderNumber: string | null;
}

export const FAILURES_KEPT = 5;

const field = (payload: unknown, name: string): string | null => {
  const value = typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>)[name] : null;
  return typeof value === 'string' ? value : null;
};

// A failed job the hub announces; other statuses say nothing to show.
export function printFailureOf(message: RealtimeMessage): PrintFailure | null {
  if (message.type !== 'print.job_updated') return null;
  const jobId = field(message.payload, 'job_id');
  if (field(message.payload, 'status') !== 'failed' || !jobId) return null;
  const error = field(message.payload, 'error');
  return {
    jobId,
    expired: error?.startsWith('expired') ?? false,
    error,
    kind: field(message.payload, 'kind'),
    orderId: field(message.payload, 'source_ref'),
    table: field(message.payload, 'table'),
    orderNumber: field(message.payload, 'order_number'),
  };
}

// The owner switched the print delivery.
export function deliveryOf(message: RealtimeMessage): string | null {
  if (message.type !== 'print.delivery_changed') return null;
  return field(message.payload, 'print_delivery');
}

// The last five, one per job.
export function withFailure(list: readonly PrintFailure[], failure: PrintFailure): PrintFailure[] {
  if (list.some((f) => f.jobId === failure.jobId)) return [...list];
  return [...list, failure].slice(-FAILURES_KEPT);
}

// A kitchen job, or one of unknown kind, is the kitchen's ticket.
export const failuresTitle = (list: readonly PrintFailure[]): 'kitchenNotPrinted' | 'printJobFailed' =>
  list.some((f) => f.kind === null || f.kind === 'kitchen') ? 'kitchenNotPrinted' : 'printJobFailed';

export interface PrintNoticeState {
  stations: string[];
  failures: PrintFailure[];
  refused: number;
}

type Listener = (state: PrintNoticeState) => void;

export class PrintNotices {
  private value: PrintNoticeState = { stations: [], failures: [], refused: 0 };
  private readonly listeners = new Set<Listener>();

  get state(): PrintNoticeState {
    return this.value;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    listener(this.value);
    return () => this.listeners.delete(listener);
  }

  // The stations of the last sending that left some without paper; a sending
  // that printed everywhere leaves the banner as it is, until "Got it".
  stationsFailed(failed: readonly FailedStation[]): void {
    if (failed.length) this.set({ stations: [...new Set(failed.map((f) => f.name))] });
  }

  jobFailed(failure: PrintFailure): void {
    this.set({ failures: withFailure(this.value.failures, failure) });
  }

  refusedCount(refused: number): void {
    if (refused !== this.value.refused) this.set({ refused });
  }

  clearStations(): void {
    this.set({ stations: [] });
  }

  clearFailures(): void {
    this.set({ failures: [] });
  }

  private set(change: Partial<PrintNoticeState>): void {
    this.value = { ...this.value, ...change };
    for (const listener of [...this.listeners]) listener(this.value);
  }
}
