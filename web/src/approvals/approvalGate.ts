// The approval step of every action that needs a second person. The action
// runs once with its step held back instead of applied; the held events give
// the exact scopes the tokens are asked for; then the events go out with
// their tokens (replayed onto the open orders as they are by then, and queued
// in one push), or wait in the list of pending approvals, applied nowhere.
import { approvalNeedOf, finalizeEvents, scopeOf } from '../core/approvals';
import type { PosEvent } from '../core/events';
import { type EventSink, OpenOrders, type OrderStep, type OrdersStep } from '../orders/openOrders';
import type { ApprovalPort, ApproveResult } from './approvalPort';
import type { PendingApprovals, PendingItem } from './pendingApprovals';
import type { RemoteApprovals, RemoteToken, RunningRequest } from './remoteApprovals';
import { REMOTE_WAITING_MAX, type RemoteEnd, firstEnd } from './remoteRules';

export type ApprovalOutcome = 'ok' | 'pending' | 'wrong' | 'retry';

// What a failure tells the person, as a glossary key.
export type ApprovalNotice = 'approvalBlocked' | 'approvalTenantLocked' | 'approvalOffline' | 'approvalRejected';

type Hold = (events: PosEvent[]) => void;

// The open orders with a way to hold an action's step back.
export class ApprovingOrders extends OpenOrders {
  private hold: Hold | null = null;

  constructor(
    initial: ConstructorParameters<typeof OpenOrders>[0],
    private readonly sink: EventSink,
  ) {
    super(initial, sink);
  }

  // Runs `act`; the events of every step it makes go to `hold`, and nothing is applied.
  holding(act: () => void): PosEvent[] {
    const held: PosEvent[] = [];
    const before = this.hold;
    this.hold = (events) => held.push(...events);
    try {
      act();
    } finally {
      this.hold = before;
    }
    return held;
  }

  override apply(step: OrderStep | null): boolean {
    if (!this.hold || !step || step.events.length === 0) return super.apply(step);
    this.hold(step.events);
    return true;
  }

  override applyAll(step: OrdersStep | null): boolean {
    if (!this.hold || !step || step.events.length === 0) return super.applyAll(step);
    this.hold(step.events);
    return true;
  }

  // Approved events: replayed onto the orders as they are now, and queued in one push.
  commit(events: PosEvent[]): void {
    this.replay(events);
    this.sink.push(...events);
  }
}

export interface GateDeps {
  orders: ApprovingOrders;
  port: ApprovalPort;
  pending: PendingApprovals;
  // Push now: a token lives two minutes.
  sync(): void;
  newId(): string;
  now(): number;
  notify(notice: ApprovalNotice): void;
  // Asking on the manager's phone, when the hub offers it and is reachable now.
  remote?: RemoteApprovals;
  online?: () => boolean;
}

export interface SubmitRequest {
  permission: string;
  // Collected by the keypad; used for the token requests and then dropped.
  pin: string;
  label: string;
  orderId?: string;
  // The approver's id, for the action's own record.
  act(approverId: string): void;
}

// The requests of one action waiting on the manager's phone.
export interface RemoteAsking {
  // The earliest expiry of its requests (milliseconds).
  expiresAt: number;
  cancel(): void;
  // "ok" once approved and done, or why it ended without a token.
  done: Promise<'ok' | RemoteEnd>;
}

const NOTICE: Partial<Record<string, ApprovalNotice>> = {
  blocked: 'approvalBlocked',
  tenant_locked: 'approvalTenantLocked',
};

export class ApprovalGate {
  private rehearsal = false;

  constructor(private readonly deps: GateDeps) {}

  // Whether the action runs only to learn which events it makes: its dialog
  // stays open meanwhile.
  get rehearsing(): boolean {
    return this.rehearsal;
  }

  get remoteAvailable(): boolean {
    return !!this.deps.remote && !!this.deps.online?.();
  }

  // The hub signalled a decision on a phone.
  pokeRemote(): void {
    this.deps.remote?.poke();
  }

  get pending(): PendingApprovals {
    return this.deps.pending;
  }

  // The approval step alone, for actions of the hub that hold no events.
  get port(): ApprovalPort {
    return this.deps.port;
  }

  // The events of an action that carry the permission, each with one token.
  private tokenIndexes(events: readonly PosEvent[], permission: string): number[] {
    const indexes: number[] = [];
    events.forEach((e, i) => {
      const order = this.deps.orders.order(e.aggregate_id);
      const line = order?.lines.find((l) => l.lineId === (e.payload as { line_id?: unknown }).line_id);
      const facts = { lineSent: line?.status === 'sent', anySent: !!order?.lines.some((l) => l.status === 'sent') };
      if (approvalNeedOf(e, facts)?.permission === permission) indexes.push(i);
    });
    return indexes.length ? indexes : events.map((_, i) => i);
  }

  // The PIN as the last step of an action: "wrong" keeps the keypad open;
  // otherwise the action is done, waits for approval, or is refused with a notice.
  async submit(req: SubmitRequest): Promise<ApprovalOutcome> {
    const { orders, port } = this.deps;
    let plan: Omit<PendingItem, 'id' | 'createdAt'> | null = null;
    const answer = await port.approveWith(req.pin, req.permission, (managerId) => {
      // Only its events for now: its dialog stays until the answer is known.
      const events = this.rehearse(() => orders.holding(() => req.act(managerId)));
      if (events.length === 0) return null;
      const tokenIndexes = this.tokenIndexes(events, req.permission);
      plan = {
        permission: req.permission,
        actorId: events[0].employee_id ?? '',
        label: req.label,
        ...(req.orderId ? { orderId: req.orderId } : {}),
        events,
        tokenIndexes,
      };
      return { actorId: plan.actorId, scopes: tokenIndexes.map((k) => scopeOf(events[k])) };
    });
    if (answer === null) return 'ok'; // the action changed nothing
    if (!answer.ok || plan === null) return this.refused(answer);
    // Approved or waiting: the action runs again for what it does on screen
    // (its dialog closes); its events are the ones planned above.
    const managerId = answer.managerId;
    return this.finish(answer, plan, () => void orders.holding(() => req.act(managerId)));
  }

  private rehearse<T>(run: () => T): T {
    this.rehearsal = true;
    try {
      return run();
    } finally {
      this.rehearsal = false;
    }
  }

  // Asks the manager's phone instead of a PIN: one request per event that
  // needs a token, with that event's exact scope. The action runs first only
  // to learn its events, and once more, for real, with the manager who approved.
  async ask(req: Omit<SubmitRequest, 'pin'>): Promise<RemoteAsking | RemoteEnd | null> {
    const { orders, remote } = this.deps;
    if (!remote) return { failure: 'failed' };
    const events = this.rehearse(() => orders.holding(() => req.act('')));
    if (events.length === 0) return null;
    const tokenIndexes = this.tokenIndexes(events, req.permission);
    if (tokenIndexes.length > REMOTE_WAITING_MAX) return { failure: 'too_many' };
    const actorId = events[0].employee_id ?? '';
    const started = await Promise.all(
      tokenIndexes.map((k) => remote.start(actorId, req.permission, scopeOf(events[k]))),
    );
    const running = started.filter((s): s is RunningRequest => 'result' in s);
    const cancel = () => running.forEach((r) => r.cancel());
    if (running.length < started.length) {
      cancel();
      return firstEnd(started.filter((s): s is RemoteEnd => !('result' in s)));
    }
    return {
      expiresAt: Math.min(...running.map((r) => r.expiresAt)),
      cancel,
      done: this.tokensOf(running, cancel).then((got) => (Array.isArray(got) ? this.finishRemote(req, got) : got)),
    };
  }

  // Every request's token in scope order, or the first failure (which withdraws the others).
  private tokensOf(running: RunningRequest[], cancel: () => void): Promise<RemoteToken[] | RemoteEnd> {
    return new Promise((resolve) => {
      const tokens: RemoteToken[] = [];
      let left = running.length;
      running.forEach(
        (r, i) =>
          void r.result.then((result) => {
            if (!result.ok) {
              cancel();
              resolve({ failure: result.failure, ...(result.reason ? { reason: result.reason } : {}) });
              return;
            }
            tokens[i] = result;
            if (--left === 0) resolve(tokens);
          }),
      );
    });
  }

  private finishRemote(req: Omit<SubmitRequest, 'pin'>, tokens: RemoteToken[]): 'ok' {
    const { orders } = this.deps;
    const events = orders.holding(() => req.act(tokens[0].authorizedBy));
    const finalized = finalizeEvents(
      events,
      this.tokenIndexes(events, req.permission),
      tokens.map((t) => t.token),
    );
    orders.commit(finalized);
    this.deps.sync();
    return 'ok';
  }

  private refused(answer: ApproveResult): ApprovalOutcome {
    const notice = answer.ok ? undefined : NOTICE[answer.reason];
    if (notice) this.deps.notify(notice);
    return 'wrong';
  }

  // A pending item approved at last (the banner's prompt).
  async resolve(item: PendingItem, pin: string): Promise<ApprovalOutcome | ApprovalNotice> {
    const answer = await this.deps.port.approve({
      pin,
      permission: item.permission,
      actorId: item.actorId,
      scopes: item.tokenIndexes.map((k) => scopeOf(item.events[k])),
    });
    if (!answer.ok)
      return answer.reason === 'wrong' || answer.reason === 'forbidden' ? 'wrong' : NOTICE[answer.reason]!;
    if (answer.kind === 'pending') return answer.why === 'offline' ? 'approvalOffline' : 'approvalRejected';
    const events =
      answer.kind === 'token' ? finalizeEvents(item.events, item.tokenIndexes, answer.tokens) : item.events;
    // Queued first, so that they cannot be lost; then the item leaves the list.
    this.deps.orders.commit(events);
    await this.deps.pending.remove(item.id);
    this.deps.sync();
    return 'ok';
  }

  private async finish(
    answer: ApproveResult,
    plan: Omit<PendingItem, 'id' | 'createdAt'>,
    onScreen: () => void,
  ): Promise<ApprovalOutcome> {
    const { deps } = this;
    if (!answer.ok) return this.refused(answer);
    if (answer.kind === 'pending') {
      if (answer.why === 'rejected') {
        deps.notify('approvalRejected');
        return 'wrong';
      }
      await deps.pending.add({ id: deps.newId(), createdAt: deps.now(), ...plan });
      onScreen();
      return 'pending';
    }
    const events =
      answer.kind === 'token' ? finalizeEvents(plan.events, plan.tokenIndexes, answer.tokens) : plan.events;
    onScreen();
    deps.orders.commit(events);
    deps.sync();
    return 'ok';
  }
}
