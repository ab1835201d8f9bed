// Obtaining approval tokens: the approver's PIN is checked on the device
// first (counted by the shared PIN lock), then the hub is asked for one
// single-use token per scope, with the acting person's own session. The PIN
// travels only in the bodies of those requests and is not kept.
import { type AuthScope, approvalHow } from '../core/approvals';
import type { Level } from '../core/permissions';
import { ApiError, type CallOptions } from '../hub/call';
import { cardDigestOf } from '../card/cardRouter';

export type ApproveResult =
  | { ok: true; managerId: string; kind: 'none' }
  | { ok: true; managerId: string; kind: 'token'; tokens: string[] }
  | { ok: true; managerId: string; kind: 'pending'; why: 'offline' | 'rejected' }
  | { ok: false; reason: 'wrong' | 'forbidden' | 'blocked' | 'tenant_locked' };

export interface ApprovalPortDeps {
  // The device's check of a PIN: the person, whether they may do it, or why not.
  checkApprover(pin: string, permission: string): Promise<ApproverCheck>;
  levelOf(employeeId: string, permission: string): Level;
  // The acting person's own hub session, or null.
  sessionFor(employeeId: string): Promise<string | null>;
  call<T>(path: string, options: CallOptions): Promise<T>;
}

// `id` null: the device cannot tell whose PIN it is; the hub decides.
export type ApproverCheck =
  { ok: true; id: string | null; allowed: boolean } | { ok: false; reason: 'wrong' | 'blocked' };

interface TokenAnswer {
  authorization_token: string;
  authorized_by: string;
}

export interface ApproveRequest {
  pin: string;
  permission: string;
  actorId: string;
  scopes: readonly AuthScope[];
  // A token even when the actor is allowed.
  always?: boolean;
}

// Who acts and the scopes to ask for, known once the approver is.
export interface TokenPlan {
  actorId: string;
  scopes: readonly AuthScope[];
}

export class ApprovalPort {
  constructor(private readonly deps: ApprovalPortDeps) {}

  howFor(actorId: string, permission: string) {
    return approvalHow(this.deps.levelOf(actorId, permission));
  }

  async approve(req: ApproveRequest): Promise<ApproveResult> {
    return (await this.approveWith(req.pin, req.permission, () => req, req.always))!;
  }

  // The same, with the actor and scopes planned only after the approver's PIN
  // was accepted on the device (`plan` answers null when there is nothing to approve).
  async approveWith(
    pin: string,
    permission: string,
    plan: (managerId: string) => TokenPlan | null,
    always = false,
  ): Promise<ApproveResult | null> {
    const approver = await this.deps.checkApprover(pin, permission);
    if (!approver.ok) return { ok: false, reason: approver.reason };
    if (!approver.allowed) return { ok: false, reason: 'forbidden' };
    const managerId = approver.id ?? '';
    const planned = plan(managerId);
    if (!planned) return null;
    const { actorId, scopes } = planned;
    // An approver the device does not know always needs the hub's token.
    const known = approver.id !== null;
    if (!always && known && this.howFor(actorId, permission) === 'none') return { ok: true, managerId, kind: 'none' };

    // A card goes to the hub as its digest, never in the PIN's place.
    const digest = cardDigestOf(pin);
    const proof = digest === null ? { pin } : { digest };
    const session = await this.deps.sessionFor(actorId);
    if (!session) return { ok: true, managerId, kind: 'pending', why: 'offline' };
    const asks = scopes.map((scope) =>
      this.deps.call<TokenAnswer>('/auth/authorize', {
        method: 'POST',
        auth: { staff: session },
        body: { permission, ...proof, scope },
      }),
    );
    const answers = await Promise.allSettled(asks);
    const refused = answers.find((a) => a.status === 'rejected');
    if (!refused) {
      return {
        ok: true,
        managerId,
        kind: 'token',
        tokens: answers.map((a) => (a as PromiseFulfilledResult<TokenAnswer>).value.authorization_token),
      };
    }
    const error: unknown = refused.reason;
    if (error instanceof ApiError && error.status === 429) {
      return { ok: false, reason: error.code === 'PIN_TENANT_LOCKED' ? 'tenant_locked' : 'blocked' };
    }
    // Unknown, inactive and unauthorised cards all get the same answer.
    if ((!known || digest !== null) && error instanceof ApiError && (error.status === 401 || error.status === 403)) {
      return { ok: false, reason: 'wrong' };
    }
    // An answer from the hub that refuses is final; anything else means the hub was not reached.
    const why = error instanceof ApiError && error.status < 500 ? 'rejected' : 'offline';
    return { ok: true, managerId, kind: 'pending', why };
  }
}
