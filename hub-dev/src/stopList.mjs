// The stop list of single dishes at this location: a dish stopped or resumed
// from the admin endpoints or by staff from the order screen. Terminals hear
// of it by a realtime signal and read the new availability with the next delta.
import { levelOf, redeem } from './approvals.mjs';
import { requireStaff } from './auth.mjs';
import { HubError, invalid, notFound } from './errors.mjs';
import { setStopped } from './reference.mjs';

export const STOP_LIST = 'menu.stop_list';

// What a person without "allow" is told when no approval token came along.
/** @type {Record<string, {code: string, message: string}>} */
const WITHOUT_TOKEN = {
  require_pin: { code: 'PIN_REQUIRED', message: 'menejer PIN kodi bilan tasdiqlash kerak' },
  require_owner: { code: 'OWNER_REQUIRED', message: 'egasining tasdigʻi kerak' },
  deny: { code: 'FORBIDDEN', message: 'bu xodimga ruxsat yoʻq' },
};

/** Stops or resumes a dish and signals the location's terminals; the caller saves the state. */
export function changeStop(hub, itemId, change) {
  setStopped(hub.state, itemId, change);
  hub.realtime?.send(`location:${hub.state.location.id}`, 'menu.stop_list_changed', null, { menu_item_id: itemId });
}

/**
 * POST /menu/items/{id}/stop {reason} and /menu/items/{id}/resume {}, with a
 * staff session. A person whose level for the stop list is "allow" acts alone;
 * anybody else brings the one-time approval token for this dish and this
 * action in the `x-authorization-token` header. The dish stays stopped until
 * it is resumed. Each change is kept with who made it and who approved it.
 * @param {'stop' | 'resume'} action
 */
export function stopByStaff(hub, ctx, action) {
  const now = hub.now();
  const { device, employee } = requireStaff(hub.state, ctx.req, now);
  const body = ctx.body ?? {};
  if (typeof body !== 'object' || Array.isArray(body)) throw invalid('JSON obyekt kerak');
  if (action === 'stop' && (typeof body.reason !== 'string' || body.reason.trim() === ''))
    throw invalid('reason kerak', { field: 'reason' });
  const itemId = ctx.params.id;
  if (!hub.state.sections.menu_items.some((i) => i.id === itemId)) throw notFound('taom topilmadi');
  const token = ctx.headers['x-authorization-token'];
  let approver = employee.id;
  if (token !== undefined) {
    const grant = redeem(
      hub.state,
      token,
      { permission: STOP_LIST, deviceId: device.id, aggregateId: itemId, kind: action },
      now,
    );
    if (!grant) {
      hub.changed(); // a matching token is used up all the same
      throw new HubError(403, 'AUTHZ_INVALID', 'tasdiqlash tokeni yaroqsiz, ishlatilgan yoki boshqa amal uchun');
    }
    approver = grant.authorizedBy;
  } else {
    const level = levelOf(hub, employee, STOP_LIST);
    if (level !== 'allow') {
      const { code, message } = WITHOUT_TOKEN[level] ?? WITHOUT_TOKEN.deny;
      throw new HubError(403, code, message);
    }
  }
  changeStop(hub, itemId, { stopped: action === 'stop' });
  hub.state.stopChanges.push({
    menu_item_id: itemId,
    action,
    ...(action === 'stop' ? { reason: body.reason.trim() } : {}),
    employee_id: employee.id,
    authorized_by: approver,
    at: new Date(now).toISOString(),
  });
  hub.changed();
  return action === 'stop' ? { id: itemId, stopped: true } : { id: itemId, resumed: true };
}
