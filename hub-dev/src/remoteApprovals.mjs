// Approval on the approver's phone: the terminal files a request for one
// action, polls it, and claims a single-use token once it was approved. The
// stand-in hub has no phone application: a test or a demo decides through the
// admin endpoints. A request waits 3 minutes; at most 5 wait per device.
import { issueToken, levelOf, scopeFrom } from './approvals.mjs';
import { requireStaff } from './auth.mjs';
import { HubError, invalid, notFound } from './errors.mjs';

export const REQUEST_TTL_MS = 3 * 60_000;
export const REQUESTS_WAITING_MAX = 5;
export const NOTE_MAX = 200;
const ID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

const conflict = (code, message) => new HubError(409, code, message);

// A request's status as of now: a waiting one whose time ran out has expired.
const statusOf = (r, now) => (r.status === 'pending' && r.expiresAt <= now ? 'expired' : r.status);

/** A request as the terminal reads it. */
export function requestView(r, now) {
  return {
    id: r.id,
    status: statusOf(r, now),
    claimed: r.claimed,
    summary: r.summary,
    permission: r.permission,
    decided_by_name: r.decidedByName,
    reject_reason: r.rejectReason,
    expires_at: new Date(r.expiresAt).toISOString(),
  };
}

// The stop list's note comes from the terminal, cut to fit; for anything else
// the hub writes the text from the permission and the scope.
function summaryOf(permission, scope, context) {
  if (scope.kind === 'stop' || scope.kind === 'resume') {
    const note = typeof context?.requester_note === 'string' ? context.requester_note : '';
    return [...note].length > NOTE_MAX ? `${[...note].slice(0, NOTE_MAX - 1).join('')}…` : note;
  }
  const value = scope.value !== undefined ? ` ${scope.kind ?? ''} ${scope.value}` : '';
  return `${permission}${value}`;
}

// The request of this device, or 404: a device never sees another's requests.
function ownRequest(hub, req, id) {
  const { device } = requireStaff(hub.state, req, hub.now());
  const found = hub.state.approvalRequests.find((r) => r.id === id && r.deviceId === device.id);
  if (!found) throw notFound('soʻrov topilmadi');
  return found;
}

function signal(hub, r) {
  hub.realtime?.send(`device:${r.deviceId}`, 'authz_request.updated', null, { id: r.id });
}

/** POST /auth/authorize-requests */
export function fileRequest(hub, req, body) {
  const now = hub.now();
  const { device, employee } = requireStaff(hub.state, req, now);
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw invalid('JSON obyekt kerak');
  const { id, permission, scope, context } = body;
  if (typeof id !== 'string' || !ID.test(id)) throw invalid('id UUID boʻlishi kerak', { field: 'id' });
  if (typeof permission !== 'string' || !hub.core.call('isPermissionName', [permission]))
    throw invalid('permission notoʻgʻri', { field: 'permission' });
  const bound = scopeFrom(hub.core, scope);
  const requests = hub.state.approvalRequests;
  const again = requests.find((r) => r.id === id);
  if (again) {
    if (again.deviceId !== device.id) throw conflict('REQUEST_EXISTS', 'bu id band');
    return { request: requestView(again, now) };
  }
  if (levelOf(hub, employee, permission) === 'allow')
    throw conflict('APPROVAL_NOT_REQUIRED', 'bu amalga tasdiq kerak emas');
  const waiting = requests.filter((r) => r.deviceId === device.id && statusOf(r, now) === 'pending');
  if (waiting.length >= REQUESTS_WAITING_MAX) throw conflict('REQUEST_PENDING_LIMIT', 'kutayotgan soʻrovlar juda koʻp');
  const request = {
    id,
    deviceId: device.id,
    requesterId: employee.id,
    permission,
    scope: bound,
    summary: summaryOf(permission, bound, context),
    status: 'pending',
    claimed: false,
    decidedBy: null,
    decidedByName: null,
    rejectReason: null,
    expiresAt: now + REQUEST_TTL_MS,
  };
  requests.push(request);
  hub.changed();
  return { request: requestView(request, now) };
}

/** GET /auth/authorize-requests/{id} */
export const readRequest = (hub, req, id) => ({ request: requestView(ownRequest(hub, req, id), hub.now()) });

/** POST /auth/authorize-requests/{id}/claim: the token, once, after approval. */
export function claimRequest(hub, req, id) {
  const r = ownRequest(hub, req, id);
  const now = hub.now();
  if (r.claimed) throw conflict('ALREADY_CLAIMED', 'tasdiq allaqachon olingan');
  if (r.expiresAt <= now) throw conflict('REQUEST_EXPIRED', 'soʻrov muddati tugagan');
  if (r.status !== 'approved') throw conflict('REQUEST_NOT_APPROVED', 'soʻrov hali tasdiqlanmagan');
  r.claimed = true;
  const answer = issueToken(
    hub,
    { permission: r.permission, deviceId: r.deviceId, scope: r.scope, authorizedBy: r.decidedBy },
    now,
  );
  hub.changed();
  return answer;
}

/** DELETE /auth/authorize-requests/{id}: the requester withdraws a waiting request. */
export function cancelRequest(hub, req, id) {
  const r = ownRequest(hub, req, id);
  if (statusOf(r, hub.now()) === 'pending') {
    r.status = 'cancelled';
    hub.changed();
  }
  return { request: requestView(r, hub.now()) };
}

/**
 * The approver's decision (the admin endpoints stand in for the phone): the
 * approver must hold the permission themselves.
 * @param {'approve' | 'reject'} decision
 */
export function decideRequest(hub, id, decision, body) {
  const now = hub.now();
  const r = hub.state.approvalRequests.find((x) => x.id === id);
  if (!r) throw notFound('soʻrov topilmadi');
  const status = statusOf(r, now);
  if (status === 'expired') throw conflict('REQUEST_EXPIRED', 'soʻrov muddati tugagan');
  if (status !== 'pending') throw conflict('REQUEST_DECIDED', 'soʻrov allaqachon hal qilingan');
  const approver = hub.state.staff.find((s) => s.id === body?.approver_id);
  if (!approver) throw invalid('approver_id kerak', { field: 'approver_id' });
  if (levelOf(hub, approver, r.permission) !== 'allow') throw new HubError(403, 'FORBIDDEN', 'bu xodimga ruxsat yoʻq');
  const reason = body.reason;
  if (reason !== undefined && typeof reason !== 'string') throw invalid('reason matn boʻlishi kerak');
  Object.assign(r, {
    status: decision === 'approve' ? 'approved' : 'rejected',
    decidedBy: approver.id,
    decidedByName: approver.full_name ?? null,
    rejectReason: decision === 'reject' ? (reason ?? null) : null,
  });
  hub.changed();
  signal(hub, r);
  return { request: requestView(r, now) };
}

/** Every request, newest last, for the admin list: with the scope the approver's phone would show. */
export const listApprovalRequests = (hub) =>
  hub.state.approvalRequests.map((r) => ({ ...requestView(r, hub.now()), scope: r.scope }));
