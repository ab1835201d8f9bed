// The push client: takes the oldest queued events from the store, posts them
// as one batch, and removes from the queue exactly those the hub decided on.
// A refused event is archived before it leaves the queue; a notice is applied
// before the events leave, so a crash in between sends them again. At most
// one push is in flight.
import type { Clock } from '../core/clock';
import { idempotencyKey } from '../core/ids';
import type { PosEvent, QueuedEvent } from '../events/envelope';
import type { Store } from '../store/store';
import { ApiError, NoServerError, NoSessionError, type Transport, call, describeCause, failureOf } from './call';
import { SYNC_EVENTS_PATH } from './endpoints';
import { type LogSink, noLog } from './logSink';
import {
  type BlockReason,
  type PushSkip,
  type RejectedEvent,
  type SyncNotice,
  planPush,
  pushConstants,
  pushFailure,
} from './syncRules';

export interface SyncEventsRequest {
  device_id: string;
  events: PosEvent[];
}

// Posts one batch and answers the hub's parsed answer, or throws (OfflineError,
// ApiError, NoServerError, NoSessionError).
export type PushTransport = (body: SyncEventsRequest, headers: Record<string, string>) => Promise<unknown>;

// An unlinked device keeps its events in the queue.
export const localPushTransport: PushTransport = () => Promise.reject(new NoServerError());

export interface PumpResult {
  sent: number;
  accepted: number;
  rejected: number;
  skipped?: PushSkip;
}

export interface SyncClientOptions {
  store: Pick<Store, 'peekQueue' | 'ackQueue'>;
  deviceId: string;
  transport?: PushTransport;
  clock: Pick<Clock, 'observe' | 'offsetMs'>;
  appVersion?: () => string | null | undefined;
  // Archive the final rejections with their envelopes; a failure keeps the batch queued.
  onRejected?: (rejected: RejectedEvent[], events: PosEvent[]) => Promise<void>;
  onBlocked?: (reason: BlockReason) => void;
  onNotices?: (notices: SyncNotice[], events: PosEvent[]) => Promise<void>;
  // Accepted events the pull brings back stay queued until the pull reached
  // `serverSeq`; whoever pulls removes them then. Without it they leave at once.
  onHeld?: (ids: string[], serverSeq: number) => void;
  now?: () => number;
  log?: LogSink;
}

const envelope = ({ seq: _seq, attempts: _attempts, ...event }: QueuedEvent): PosEvent => event;

export class SyncClient {
  private transport: PushTransport;
  private running: Promise<PumpResult> | null = null;
  private failures = 0;
  private nextAttemptAt = 0;
  private lastSkip: PushSkip | null = null;
  private readonly now: () => number;
  private readonly log: LogSink;

  constructor(private readonly options: SyncClientOptions) {
    this.transport = options.transport ?? localPushTransport;
    this.now = options.now ?? Date.now;
    this.log = options.log ?? noLog;
  }

  // True after STUCK_AFTER consecutive server failures, until a push succeeds.
  get stuck(): boolean {
    return this.failures >= pushConstants().STUCK_AFTER;
  }

  setTransport(transport: PushTransport): void {
    this.transport = transport;
  }

  // The staff's "try again": the next pump sends at once.
  retryNow(): void {
    this.nextAttemptAt = 0;
  }

  // A call while a push runs gets that push's result.
  pump(): Promise<PumpResult> {
    this.running ??= this.pushOnce().finally(() => {
      this.running = null;
    });
    return this.running;
  }

  private async pushOnce(): Promise<PumpResult> {
    const queued = await this.options.store.peekQueue(pushConstants().BATCH_MAX);
    if (queued.length === 0) return { sent: 0, accepted: 0, rejected: 0, skipped: 'no-events' };
    if (this.stuck && this.now() < this.nextAttemptAt)
      return { sent: 0, accepted: 0, rejected: 0, skipped: 'server-error' };

    const events = queued.map(envelope);
    const headers: Record<string, string> = { 'X-Idempotency-Key': idempotencyKey(this.now()) };
    const offset = this.options.clock.offsetMs();
    if (offset !== null) headers['X-Clock-Offset'] = String(offset);
    const version = this.options.appVersion?.();
    if (version) headers['x-app-version'] = version;

    const sentAt = this.now();
    let plan;
    try {
      const answer = await this.transport({ device_id: this.options.deviceId, events }, headers);
      try {
        plan = planPush(answer, events);
      } catch (error) {
        throw new ApiError(200, 'BAD_RESPONSE', error instanceof Error ? error.message : String(error));
      }
    } catch (error) {
      return this.failed(error);
    }

    const receivedAt = this.now();
    if (this.lastSkip !== null) this.log('info', 'navbat yuborish tiklandi');
    this.failures = 0;
    this.nextAttemptAt = 0;
    this.lastSkip = null;
    this.options.clock.observe(plan.serverTime, sentAt, receivedAt);

    const counts = { sent: events.length, accepted: plan.accepted, rejected: plan.rejected };
    if (plan.finalRejections.length > 0 && this.options.onRejected) {
      try {
        await this.options.onRejected(plan.finalRejections, events);
      } catch (error) {
        this.log('error', `rad etilganlarni arxivlash xatosi: ${describeCause(error)}`);
        return { ...counts, skipped: 'error' };
      }
    }
    if (plan.notices.length > 0 && this.options.onNotices) {
      try {
        await this.options.onNotices(plan.notices, events);
      } catch (error) {
        // The events stay queued: sent again, the hub recognises them and
        // gives the notices once more.
        this.log('error', `navbat: ogohlantirishlarni qoʻllab boʻlmadi: ${describeCause(error)}`);
        return { ...counts, skipped: 'error' };
      }
    }
    const ackIds = [...plan.ackIds];
    if (plan.heldIds.length > 0) {
      if (this.options.onHeld && plan.serverSeq !== null) this.options.onHeld(plan.heldIds, plan.serverSeq);
      else ackIds.push(...plan.heldIds);
    }
    if (ackIds.length > 0) await this.options.store.ackQueue(ackIds);
    return counts;
  }

  private failed(error: unknown): PumpResult {
    const step = pushFailure(failureOf(error), this.failures, this.lastSkip);
    this.failures = step.failures;
    if (step.waitMs !== null) this.nextAttemptAt = this.now() + step.waitMs;
    this.lastSkip = step.skipped;
    if (step.log === 'stuck') {
      this.log('error', `navbat tiqilgan (server ${step.failures} marta xato): ${describeCause(error)}`);
    } else if (step.log === 'warn') {
      this.log('warn', `navbat yuborilmadi: ${step.skipped}: ${describeCause(error)}`);
    }
    if (step.block) this.options.onBlocked?.(step.block);
    return { sent: 0, accepted: 0, rejected: 0, skipped: step.skipped };
  }
}

// The transport of a linked device: posts with the signed-in person's own
// session; without one it sends nothing.
export function httpPushTransport(
  baseUrl: string,
  token: () => string | null | undefined,
  transport?: Transport,
): PushTransport {
  return async (body, headers) => {
    const staff = token();
    if (!staff) throw new NoSessionError();
    return call(baseUrl, SYNC_EVENTS_PATH, { method: 'POST', auth: { staff }, body, headers, transport });
  };
}
