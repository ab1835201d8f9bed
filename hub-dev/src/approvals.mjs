// Approvals: a manager's PIN raises one action. POST /auth/authorize answers
// a single-use token bound to the permission, the device and the scope; the
// hub keeps only its digest. Wrong PINs are counted per device: the fifth in
// a row locks approvals on that device for a while.
import { countedPinLookup, digest, findByToken, newToken, requireCaller } from './auth.mjs';
import { HubError, forbidden, invalid, unauthenticated } from './errors.mjs';
import { cardApprover } from './staffCards.mjs';

export const AUTHZ_TOKEN_TTL_MS = 120_000;
export const AUTHORIZE_ATTEMPTS = 5;
export const AUTHORIZE_LOCK_MS = 5 * 60_000;
// Wrong approval PINs in a row across all the restaurant's devices before
// approvals stop everywhere until the owner lifts the block: guessing from
// several tablets in turn gets no further than from one.
export const TENANT_AUTHORIZE_ATTEMPTS = 3 * AUTHORIZE_ATTEMPTS;
// Spent and expired grants are kept this long, so a late event hears that its
// token was used or ran out rather than that it is unknown.
export const GRANT_KEEP_MS = 60 * 60_000;
// The one permission a device may ask for without a staff session: the
// service menu is opened from the sign-in screen, where nobody is signed in.
export const SERVICE_MENU = 'pos.service_menu';

function bodyOf(body, core) {
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw invalid('JSON obyekt kerak');
  const { permission, pin, digest: cardDigest, scope } = body;
  if (typeof permission !== 'string' || !core.call('isPermissionName', [permission]))
    throw invalid('permission notoʻgʻri', { field: 'permission' });
  if (cardDigest !== undefined) {
    if (typeof cardDigest !== 'string' || !/^[0-9a-fA-F]{64}$/.test(cardDigest))
      throw invalid('digest 64 ta oʻn oltilik belgi boʻlishi kerak');
  } else if (typeof pin !== 'string') {
    throw invalid('pin kerak', { field: 'pin' });
  }
  return { permission, pin, cardDigest, scope: scopeFrom(core, scope) };
}

/** A token's scope as the hub keeps it: the core's reading, known fields only. */
export function scopeFrom(core, scope) {
  try {
    return core.call('authScope', [scope]);
  } catch (error) {
    if (error?.name !== 'CoreError') throw error;
    throw invalid(error.message, { field: 'scope' });
  }
}

/** An employee's level for a permission: the role's default, or the owner's override for the role. */
export function levelOf(hub, employee, permission) {
  const overrides = hub.core.call('overridesFromRows', [hub.state.sections.role_overrides ?? []]);
  return hub.core.call('levelFor', [employee.role, permission, overrides]);
}

const tenantLocked = () =>
  new HubError(429, 'PIN_TENANT_LOCKED', 'notoʻgʻri PIN juda koʻp — blokni faqat egasi ochadi');

/** The owner lifts the restaurant-wide block of approvals. */
export function liftTenantPinLock(hub) {
  hub.state.tenantPinLock = { count: 0, locked: false };
  return hub.state.tenantPinLock;
}

const locked = (retryAfterMs) =>
  new HubError(429, 'PIN_LOCKED', 'notoʻgʻri PIN juda koʻp — biroz kuting', { retry_after_ms: retryAfterMs });

/** POST /auth/authorize, with a staff session, or with the device alone for the service menu. */
export async function authorize(hub, req, body) {
  const now = hub.now();
  const caller = requireCaller(hub.state, req, now);
  const { permission, pin, cardDigest, scope } = bodyOf(body, hub.core);
  if (!caller.session) {
    if (permission !== SERVICE_MENU) throw unauthenticated('xodim seansi kerak');
    if (scope.aggregate_id !== caller.device.id) throw forbidden('boshqa qurilma nomidan');
  }
  if (cardDigest !== undefined) {
    const approver = cardApprover(hub, caller.device.id, cardDigest, now);
    if (levelOf(hub, approver, permission) !== 'allow') throw forbidden('bu xodimga ruxsat yoʻq');
    const answer = issueToken(hub, { permission, deviceId: caller.device.id, scope, authorizedBy: approver.id }, now);
    hub.changed();
    return answer;
  }

  const tenant = hub.state.tenantPinLock;
  if (tenant.locked) throw tenantLocked();
  const limit = { attempts: AUTHORIZE_ATTEMPTS, pauseMs: AUTHORIZE_LOCK_MS };
  const found = await countedPinLookup(hub.state.authorizeFailures, caller.device.id, limit, now, hub.state.staff, pin);
  if (!('employee' in found)) throw locked(found.pausedFor);
  const approver = found.employee;
  tenant.count = approver ? 0 : tenant.count + 1;
  if (tenant.count >= TENANT_AUTHORIZE_ATTEMPTS) Object.assign(tenant, { count: 0, locked: true });
  hub.changed();
  if (tenant.locked) throw tenantLocked();
  if (found.pausedNow) throw locked(found.pausedFor);
  if (!approver) throw new HubError(401, 'PIN_INVALID', 'PIN notoʻgʻri');
  if (levelOf(hub, approver, permission) !== 'allow') {
    hub.changed();
    throw forbidden('bu xodimga ruxsat yoʻq');
  }

  const answer = issueToken(hub, { permission, deviceId: caller.device.id, scope, authorizedBy: approver.id }, now);
  hub.changed();
  return answer;
}

/**
 * A new single-use token for one action, bound to the permission, the device
 * and the scope; the hub keeps only its digest. Answers the token answer.
 * @param {{permission: string, deviceId: string, scope: object, authorizedBy: string}} bound
 */
export function issueToken(hub, bound, now) {
  const token = newToken();
  hub.state.authorizations = hub.state.authorizations.filter((a) => a.expiresAt > now - GRANT_KEEP_MS);
  hub.state.authorizations.push({
    tokenDigest: digest(token),
    ...bound,
    expiresAt: now + AUTHZ_TOKEN_TTL_MS,
    used: false,
  });
  return { authorization_token: token, authorized_by: bound.authorizedBy, expires_in: AUTHZ_TOKEN_TTL_MS / 1000 };
}

/**
 * Uses a token once: the grant when the token is live, unused, and bound to
 * this permission, device and aggregate (and kind, when one is asked for);
 * otherwise null. A token that matches is used up even when the caller then
 * finds the grant wanting.
 */
/** @param {{permission: string, deviceId: string, aggregateId: string, kind?: string}} bound */
export function redeem(state, token, bound, now) {
  const { permission, deviceId, aggregateId, kind } = bound;
  const grant = findByToken(state.authorizations, 'tokenDigest', token);
  if (!grant || grant.used || grant.expiresAt <= now) return null;
  if (grant.permission !== permission || grant.deviceId !== deviceId || grant.scope.aggregate_id !== aggregateId)
    return null;
  if (kind !== undefined && grant.scope.kind !== kind) return null;
  grant.used = true;
  return grant;
}
