// Control reports: a terminal tells the hub who restarted or closed it from
// the service menu (`device.app_control`, sent with the device token alone).
// A report carrying an approval token for the service menu, issued to this
// device, names its manager as proven; without one the manager is only
// claimed. The token is used up and never stored with the event.
import { redeem, SERVICE_MENU } from './approvals.mjs';

export const CONTROL_EVENT = 'device.app_control';
const ACTIONS = new Set(['reload', 'exit']);

/** Rejects a control report that is not this device's own, or null. */
export function judgeControl(caller, e) {
  if (e.aggregate_type !== 'system')
    return { code: 'VALIDATION_ERROR', message: 'aggregate_type "system" boʻlishi kerak' };
  if (e.aggregate_id !== caller.device.id) return { code: 'FORBIDDEN', message: 'boshqa qurilma nomidan' };
  if (!ACTIONS.has(e.payload.action))
    return { code: 'VALIDATION_ERROR', message: 'action "reload" yoki "exit" boʻlishi kerak' };
  const manager = e.payload.manager_employee_id;
  if (manager !== undefined && manager !== null && typeof manager !== 'string')
    return { code: 'VALIDATION_ERROR', message: 'manager_employee_id matn boʻlishi kerak' };
  return null;
}

/** The payload as the hub stores it: without the approval token. */
export function storedControlPayload(payload) {
  const { authorization_token: _token, ...rest } = payload;
  return rest;
}

/** Records the report of a stored control event, proving its manager with the token when it holds. */
export function recordControlReport(hub, record, token, now) {
  const manager = record.payload.manager_employee_id ?? null;
  const grant =
    typeof token === 'string' && token !== ''
      ? redeem(
          hub.state,
          token,
          { permission: SERVICE_MENU, deviceId: record.device_id, aggregateId: record.aggregate_id },
          now,
        )
      : null;
  hub.state.controlReports.push({
    event_id: record.id,
    device_id: record.device_id,
    action: record.payload.action,
    manager_employee_id: manager,
    proven: Boolean(grant) && grant.authorizedBy === manager,
    occurred_at: record.occurred_at,
    received_at: record.received_at,
  });
}
