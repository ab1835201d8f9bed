// The hub's judge of approval-bound events: the actor's level for the event's
// permission and, where it is not "allow", the single-use token the event
// carries, bound to the permission, this device and the event's scope. The
// rule itself is the core's (judgeApproval); here the hub only gathers what it
// knows. A token never stays in a stored event: the hub keeps who approved.
import { findByToken } from './auth.mjs';
import { levelOf } from './approvals.mjs';

export const TOKEN_FIELD = 'authorization_token';

const MESSAGES = {
  FORBIDDEN: 'bu amalga ruxsat yoʻq',
  PIN_REQUIRED: 'menejer tasdigʻi kerak',
  OWNER_REQUIRED: 'egasining tasdigʻi kerak',
  AUTHZ_EXPIRED: 'tasdiq muddati tugagan',
  AUTHZ_USED: 'tasdiq allaqachon ishlatilgan',
  AUTHZ_INVALID: 'tasdiq yaroqsiz',
  AUTHZ_SCOPE: 'tasdiq boshqa amal uchun berilgan',
};

// What the hub knows about the event's order where the permission depends on it.
function factsOf(order, e) {
  const lines = order?.lines ?? [];
  const line = lines.find((l) => l.lineId === e.payload.line_id);
  return { lineSent: line?.status === 'sent', anySent: lines.some((l) => l.status === 'sent') };
}

// The grant as the core's judge reads it.
const grantView = (g) => ({
  permission: g.permission,
  deviceId: g.deviceId,
  scope: g.scope,
  expiresAt: g.expiresAt,
  used: g.used,
});

// The scope an event asks for. Cancelling a payment part carries no amount:
// its approval is for the part's amount as the hub holds it.
function scopeOf(hub, e, orderId) {
  const scope = hub.core.call('scopeOf', [e]);
  if (e.type !== 'payment.voided') return scope;
  const parts = (hub.book.orders[orderId]?.checks ?? []).flatMap((c) => c.payments ?? []);
  const part = parts.find((p) => p.id === e.aggregate_id);
  return part ? { ...scope, kind: 'amount', value: part.amount } : scope;
}

/**
 * Judges one order event that the order book accepted: {refusal} with the
 * rejection, {grant} when the event spends a token, or {} when it needs none.
 */
export function judgeEventApproval(hub, caller, e, orderId, now) {
  const { core, state } = hub;
  const need = core.call('approvalNeedOf', [e, factsOf(orderId ? hub.book.orders[orderId] : undefined, e)]);
  if (!need) return {};
  const actorId = e.employee_id ?? caller.session?.employeeId;
  const actor = state.staff.find((s) => s.id === actorId);
  const token = e.payload[TOKEN_FIELD];
  const grant = findByToken(state.authorizations, 'tokenDigest', token);
  const verdict = core.call('judgeApproval', [
    {
      permission: need.permission,
      always: need.always,
      level: actor ? levelOf(hub, actor, need.permission) : 'deny',
      deviceId: caller.device.id,
      // Without a token there is no scope to compare (and a refused event need not carry its values).
      scope: token !== undefined ? scopeOf(hub, e, orderId) : { aggregate_id: e.aggregate_id },
      tokenGiven: token !== undefined,
      grant: grant ? grantView(grant) : null,
    },
    now,
  ]);
  if (verdict.refusal) {
    return {
      refusal: {
        code: verdict.refusal,
        message: MESSAGES[verdict.refusal] ?? verdict.refusal,
        details: { permission: need.permission },
      },
    };
  }
  return verdict.usesToken ? { grant } : {};
}

/** The payload as the hub stores it: no token, and the approver when a token was spent. */
export function storedOrderPayload(payload, grant) {
  const { [TOKEN_FIELD]: _token, ...rest } = payload;
  return grant ? { ...rest, authorized_by: grant.authorizedBy } : rest;
}
