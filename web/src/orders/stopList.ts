// Stopping and resuming a single dish from its card on the order screen. The
// change goes to the hub at once and only online, with the acting person's own
// session; a person who may not change the stop list alone brings a manager's
// one-time approval token for exactly this dish and this action. Nothing is
// queued: offline, the person tries again once the hub is reachable.
import type { ApprovalPort } from '../approvals/approvalPort';
import type { LinkedDevice } from '../device/linked';
import { ApiError, type CallOptions, OfflineError, call } from '../hub/call';
import { fillPath } from '../hub/endpoints';

export const STOP_LIST = 'menu.stop_list';

export type StopAction = 'stop' | 'resume';

// How a change ended: done, a wrong or refused PIN (the keypad stays open),
// the approval step's own refusals, or why the hub did not take it.
export type StopOutcome =
  'ok' | 'wrong' | 'blocked' | 'tenant_locked' | 'rejected' | 'offline' | 'session' | 'forbidden' | 'other';

export interface StopListDeps {
  approvals: Pick<ApprovalPort, 'approve' | 'howFor'>;
  // The acting person's own hub session, or null.
  sessionFor(employeeId: string): Promise<string | null>;
  call<T>(path: string, options: CallOptions): Promise<T>;
  // Brings the new menu (the hub's menu message) to this terminal at once.
  refresh(): Promise<void>;
}

export interface StopListPort {
  // Whether the person changes the stop list alone, without a manager's PIN.
  direct(employeeId: string): boolean;
  // The manager's PIN is left out when the person acts alone.
  change(employeeId: string, itemId: string, action: StopAction, pin?: string): Promise<StopOutcome>;
}

// The port as one signed-in person uses it.
export interface PersonStopList {
  direct: boolean;
  change(itemId: string, action: StopAction, pin?: string): Promise<StopOutcome>;
}

export const forPerson = (port: StopListPort, employeeId: string): PersonStopList => ({
  direct: port.direct(employeeId),
  change: (itemId, action, pin) => port.change(employeeId, itemId, action, pin),
});

const PATHS: Record<StopAction, string> = { stop: '/menu/items/{id}/stop', resume: '/menu/items/{id}/resume' };
// A stop from the order screen has no end time: the dish stays stopped until resumed.
const BODIES: Record<StopAction, object> = { stop: { reason: 'manual' }, resume: {} };

function failureOf(error: unknown): StopOutcome {
  if (error instanceof OfflineError) return 'offline';
  if (error instanceof ApiError && error.status === 401) return 'session';
  if (error instanceof ApiError && error.status === 403) return 'forbidden';
  return 'other';
}

export function stopListPort(deps: StopListDeps): StopListPort {
  const direct = (employeeId: string) => deps.approvals.howFor(employeeId, STOP_LIST) === 'none';

  // The token for this dish and action, none when the person acts alone, or why not.
  async function approval(actorId: string, itemId: string, action: StopAction, pin?: string) {
    if (pin === undefined) return direct(actorId) ? { token: undefined } : 'wrong';
    const answer = await deps.approvals.approve({
      pin,
      permission: STOP_LIST,
      actorId,
      scopes: [{ aggregate_id: itemId, kind: action }],
    });
    if (!answer.ok) return answer.reason === 'forbidden' ? 'wrong' : answer.reason;
    if (answer.kind === 'pending') return answer.why;
    return { token: answer.kind === 'token' ? answer.tokens[0] : undefined };
  }

  return {
    direct,
    async change(employeeId, itemId, action, pin) {
      const approved = await approval(employeeId, itemId, action, pin);
      if (typeof approved === 'string') return approved;
      const session = await deps.sessionFor(employeeId);
      if (!session) return 'session';
      try {
        await deps.call(fillPath(PATHS[action], { id: itemId }), {
          method: 'POST',
          auth: { staff: session },
          body: BODIES[action],
          ...(approved.token ? { headers: { 'x-authorization-token': approved.token } } : {}),
        });
      } catch (error) {
        return failureOf(error);
      }
      // The change is made; a menu that does not come now comes with the next link cycle.
      await deps.refresh().catch(() => {});
      return 'ok';
    },
  };
}

// The port of a linked terminal: its approval step, its people's sessions and its hub link.
export const linkedStopList = (
  device: LinkedDevice,
  approvals: StopListDeps['approvals'],
  refresh: () => Promise<void>,
): StopListPort =>
  stopListPort({
    approvals,
    sessionFor: (employeeId) => device.sessions.sessionFor(employeeId),
    call: (path, options) => call(device.state.creds.baseUrl, path, options),
    refresh,
  });

// What the dialog says after a change that did not go through, as glossary
// keys: a failure of the hub call is `stopListFailed` followed by its cause.
export const STOP_OUTCOME_TEXT: Record<Exclude<StopOutcome, 'ok'>, readonly string[]> = {
  wrong: ['pinWrongOrDenied'],
  blocked: ['approvalBlocked'],
  tenant_locked: ['approvalTenantLocked'],
  rejected: ['approvalRejected'],
  offline: ['stopListOnline'],
  session: ['stopListFailed', 'shiftNeedsSession'],
  forbidden: ['stopListFailed', 'stopListForbidden'],
  other: ['stopListFailed', 'serverUnreachable'],
};
