// The check history screen's way to the hub, with the acting person's own
// session: today's closed checks, one order's detail, the refund preview, the
// refund's way through the queue (and the wait for its push), and reopening.
import { finalizeEvents } from '../core/approvals';
import { type EventContext, type PosEvent, checkReopenedEvent, refundIssuedEvent } from '../core/events';
import type { RefundIssuedPayload } from '../core/events';
import type { OrderDetail } from '../core/orders';
import type { ApprovalPort } from '../approvals/approvalPort';
import type { StaffCalls } from '../hub/staffCalls';
import { type StaffOutcome, askAsStaff } from '../hub/staffError';
import { type HistoryCheck, historyOf } from './history';
import { type RefundPreview, previewOf } from './refundPlan';
import { type ReopenAnswer, ReopenSender } from './reopenSend';

export type Fetched<T> = StaffOutcome<T>;

// What became of a refund after its push: taken by the hub, refused by it, or
// still in the queue (no answer yet; the queue sends it again under its id).
export type PushOutcome = 'sent' | 'rejected' | 'unsent';

export type ReopenOutcome =
  | ReopenAnswer
  | { kind: 'wrong' }
  | { kind: 'notice'; key: 'approvalBlocked' | 'approvalTenantLocked' | 'reopenOnlineOnly' };

export const REFUND = 'payment.refund';
export const REOPEN = 'check.reopen';

export interface RefundPort {
  // Whether the person may open the history and ask for a refund (through approval when not allowed).
  mayRefund(employeeId: string): boolean;
  // Whether the refund needs no second person.
  refundsAlone(employeeId: string): boolean;
  mayReopen(employeeId: string): boolean;
  online(): boolean;
  list(employeeId: string): Promise<Fetched<HistoryCheck[]>>;
  detail(employeeId: string, orderId: string): Promise<Fetched<OrderDetail>>;
  // The hub's preview, or null when it could not be had.
  preview(employeeId: string, checkId: string, lineIds: readonly string[]): Promise<RefundPreview | null>;
  // The event is made once, before the PIN, and not changed afterwards.
  refundEvent(employeeId: string, payload: RefundIssuedPayload): PosEvent;
  // Hands the event to the queue (held back while an approval is being asked).
  queue(event: PosEvent): void;
  // Whether the event waits in the approvals list.
  waitsForApproval(eventId: string): boolean;
  // Pushes at once and tells what became of the event.
  pushed(eventId: string): Promise<PushOutcome>;
  reopen(employeeId: string, checkId: string, reason: string, pin: string): Promise<ReopenOutcome>;
  // After a reopen: the full snapshot, so that the order is open here again.
  reload(): Promise<void>;
}

export interface RefundPortDeps extends StaffCalls {
  levelOf(employeeId: string, permission: string): string;
  mayTakePayments(employeeId: string): boolean;
  online(): boolean;
  context(employeeId: string): EventContext;
  approvals: Pick<ApprovalPort, 'approve'>;
  pendingEvents(): readonly PosEvent[];
  queue(event: PosEvent): void;
  // Push now and wait for it.
  sync(): Promise<void>;
  notYetTaken(eventIds: readonly string[]): Promise<string[]>;
  rejectedIds(): readonly string[];
  // The events endpoint, with the person's session and a fresh idempotency key.
  postEvents(session: string, body: { events: PosEvent[] }): Promise<unknown>;
  snapshot(): Promise<void>;
}

// The outcome of a pushed event from where it is now.
export function pushOutcome(stillQueued: boolean, rejected: boolean): PushOutcome {
  if (stillQueued) return 'unsent';
  return rejected ? 'rejected' : 'sent';
}

export function refundPort(deps: RefundPortDeps): RefundPort {
  const get = <T>(employeeId: string, path: string, body: unknown, read: (a: unknown) => T) =>
    askAsStaff(deps, employeeId, path, body, read);
  const reopens = new ReopenSender();
  return {
    mayRefund: (id) => deps.levelOf(id, REFUND) !== 'deny' || deps.mayTakePayments(id),
    refundsAlone: (id) => deps.levelOf(id, REFUND) === 'allow',
    mayReopen: (id) => deps.levelOf(id, REOPEN) !== 'deny',
    online: deps.online,
    list: (id) => get(id, '/orders?status=closed', undefined, historyOf),
    detail: (id, orderId) =>
      get(id, `/orders/${encodeURIComponent(orderId)}`, undefined, (a) => (a ?? {}) as OrderDetail),
    async preview(id, checkId, lineIds) {
      const answer = await get(
        id,
        `/checks/${encodeURIComponent(checkId)}/refund-preview`,
        { line_ids: lineIds },
        previewOf,
      );
      return answer.ok ? answer.value : null;
    },
    refundEvent: (id, payload) => refundIssuedEvent(payload, deps.context(id)),
    queue: deps.queue,
    waitsForApproval: (eventId) => deps.pendingEvents().some((e) => e.id === eventId),
    async pushed(eventId) {
      await deps.sync().catch(() => {});
      const left = await deps.notYetTaken([eventId]);
      return pushOutcome(left.includes(eventId), deps.rejectedIds().includes(eventId));
    },
    async reopen(id, checkId, reason, pin) {
      const session = await deps.sessionFor(id).catch(() => null);
      if (!session) return { kind: 'session' };
      const answer = await deps.approvals.approve({
        pin,
        permission: REOPEN,
        actorId: id,
        scopes: [{ aggregate_id: checkId }],
        always: true,
      });
      if (!answer.ok) {
        if (answer.reason === 'blocked') return { kind: 'notice', key: 'approvalBlocked' };
        if (answer.reason === 'tenant_locked') return { kind: 'notice', key: 'approvalTenantLocked' };
        return { kind: 'wrong' };
      }
      // Never queued: without the hub there is no reopen.
      if (answer.kind === 'pending')
        return answer.why === 'offline' ? { kind: 'notice', key: 'reopenOnlineOnly' } : { kind: 'wrong' };
      const event = checkReopenedEvent({ check_id: checkId, reason }, deps.context(id));
      const [sent] = answer.kind === 'token' ? finalizeEvents([event], [0], answer.tokens) : [event];
      return reopens.send(sent, (body) => deps.postEvents(session, body));
    },
    reload: deps.snapshot,
  };
}
