// Approval on the manager's phone: the terminal files a request for one
// scope with the acting person's own session, looks at it every two seconds
// (or at once on the hub's realtime signal), and claims the single-use token
// once the manager approved. A short outage of the hub does not end the wait.
import type { AuthScope } from '../core/approvals';
import type { CallOptions } from '../hub/call';
import {
  POLL_MS,
  type RemoteEnd,
  type RemoteStep,
  type RemoteView,
  claimFailureOf,
  startFailureOf,
  stepOfLookFailure,
  stepOfView,
  timedOut,
} from './remoteRules';

export interface RemoteDeps {
  sessionFor(employeeId: string): Promise<string | null>;
  call<T>(path: string, options: CallOptions): Promise<T>;
  newId(): string;
  now(): number;
}

// A claimed approval: the token and who gave it.
export interface RemoteToken {
  token: string;
  authorizedBy: string;
}

export type RemoteResult = ({ ok: true } & RemoteToken) | ({ ok: false } & RemoteEnd);

export interface RunningRequest {
  id: string;
  expiresAt: number;
  result: Promise<RemoteResult>;
  // Withdraws the request at the hub; the result becomes "cancelled".
  cancel(): void;
}

interface TokenAnswer {
  authorization_token: string;
  authorized_by: string;
}

const pathOf = (id: string) => `/auth/authorize-requests/${encodeURIComponent(id)}`;

export class RemoteApprovals {
  private readonly wakers = new Set<() => void>();

  constructor(private readonly deps: RemoteDeps) {}

  // Looks at every waiting request now (the hub signalled a decision).
  poke(): void {
    for (const wake of [...this.wakers]) wake();
  }

  async start(actorId: string, permission: string, scope: AuthScope): Promise<RunningRequest | RemoteEnd> {
    const { deps } = this;
    const session = await deps.sessionFor(actorId);
    if (!session) return { failure: 'failed' };
    const auth = { staff: session };
    const id = deps.newId();
    let view: RemoteView;
    try {
      ({ request: view } = await deps.call<{ request: RemoteView }>('/auth/authorize-requests', {
        method: 'POST',
        auth,
        body: { id, permission, scope },
      }));
    } catch (error) {
      return { failure: startFailureOf(error) };
    }
    const expiresAt = Date.parse(view.expires_at);
    let cancelled = false;
    let wake = () => {};

    const look = async (): Promise<RemoteStep> => {
      try {
        return stepOfView((await deps.call<{ request: RemoteView }>(pathOf(id), { auth })).request);
      } catch (error) {
        return stepOfLookFailure(error);
      }
    };
    const claim = async (): Promise<RemoteResult> => {
      try {
        const answer = await deps.call<TokenAnswer>(`${pathOf(id)}/claim`, { method: 'POST', auth, body: {} });
        return { ok: true, token: answer.authorization_token, authorizedBy: answer.authorized_by };
      } catch (error) {
        return { ok: false, failure: claimFailureOf(error) };
      }
    };
    const pause = () =>
      new Promise<void>((resolve) => {
        const done = () => {
          clearTimeout(timer);
          this.wakers.delete(done);
          resolve();
        };
        const timer = setTimeout(done, POLL_MS);
        this.wakers.add(done);
        wake = done;
      });

    const result = (async (): Promise<RemoteResult> => {
      for (;;) {
        if (cancelled) return { ok: false, failure: 'cancelled' };
        if (timedOut(expiresAt, deps.now())) return { ok: false, failure: 'expired' };
        const step = await look();
        if (cancelled) return { ok: false, failure: 'cancelled' };
        if (step.next === 'claim') return claim();
        if (step.next === 'end') {
          const { next: _, ...ended } = step;
          return { ok: false, ...ended };
        }
        await pause();
      }
    })();

    return {
      id,
      expiresAt,
      result,
      cancel() {
        if (cancelled) return;
        cancelled = true;
        wake();
        void deps.call(pathOf(id), { method: 'DELETE', auth }).catch(() => {});
      },
    };
  }
}
