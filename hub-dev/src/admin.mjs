// Admin endpoints for tests and demos, guarded by the admin token: fault
// switches, connection codes, approving link requests, devices, the stop list,
// realtime messages and what the hub stored.
import { randomUUID } from 'node:crypto';
import { liftTenantPinLock } from './approvals.mjs';
import { digest, sameDigest } from './auth.mjs';
import { checkAdminRoutes } from './checksApi.mjs';
import { fiscalAdminRoutes } from './fiscal.mjs';
import { decideEnrollment, listRequests, newCode } from './enrollment.mjs';
import { HubError, invalid, notFound } from './errors.mjs';
import { serverEvent } from './events.mjs';
import { route } from './http.mjs';
import { decideRequest, listApprovalRequests } from './remoteApprovals.mjs';
import { ticketReady } from './kitchenReady.mjs';
import { installTenant, setSection } from './reference.mjs';
import { changeStop } from './stopList.mjs';

/** Checks the `x-admin-token` header in constant time. */
export function adminGuard(token) {
  const wanted = digest(token);
  return (req) => {
    const given = req.headers['x-admin-token'];
    if (typeof given !== 'string' || !sameDigest(digest(given), wanted)) {
      throw new HubError(401, 'UNAUTHENTICATED', 'admin tokeni kerak');
    }
  };
}

function objectBody(body) {
  if (body === null) return {};
  if (typeof body !== 'object' || Array.isArray(body)) throw invalid('JSON obyekt kerak');
  return body;
}

function deviceRow(d) {
  return {
    device_id: d.id,
    code: d.code,
    name: d.name,
    form_factor: d.form_factor,
    platform: d.platform,
    offline_pin_allowed: d.offlinePinAllowed,
    enrolled_at: d.enrolledAt,
    revoked_at: d.revokedAt,
  };
}

/** Revokes a device: its sessions end and its realtime connection closes. */
export function revokeDevice(hub, device) {
  if (!device.revokedAt) device.revokedAt = new Date(hub.now()).toISOString();
  for (const s of hub.state.sessions) if (s.deviceId === device.id) s.ended = true;
  hub.realtime?.send(`device:${device.id}`, 'device.revoked', null, { device_id: device.id });
  hub.realtime?.disconnect(device.id);
}

/**
 * Restores the hub's database as from a backup: only the first `keep` events
 * remain (the sequence goes back, so devices' cursors are ahead) and, unless
 * `same_stream`, the stream id changes.
 */
export function restoreDatabase(hub, { keep_events: keep = 0, same_stream: sameStream = false }) {
  if (!Number.isInteger(keep) || keep < 0) throw invalid('keep_events manfiy boʻlmagan butun son boʻlishi kerak');
  const { state } = hub;
  state.events = state.events.slice(0, keep);
  state.seq = state.events.length ? state.events[state.events.length - 1].seq : 0;
  if (!sameStream) state.streamId = randomUUID();
  state.idempotency = [];
  hub.book.rebuild(state.events);
  return { seq: state.seq, stream_id: state.streamId };
}

// How many of the latest records a list answers: all unless `limit` says fewer.
function latestLimit(text) {
  if (text === null) return Infinity;
  if (!/^[1-9][0-9]{0,5}$/.test(text)) throw invalid('limit musbat butun son boʻlishi kerak', { field: 'limit' });
  return Number(text);
}

function findDevice(hub, id) {
  const device = hub.state.devices.find((d) => d.id === id);
  if (!device) throw notFound('qurilma topilmadi');
  return device;
}

export function adminRoutes(hub) {
  const changed = (answer) => {
    hub.changed();
    return answer;
  };
  return [
    route('GET', '/__admin/state', () => ({
      seq: hub.state.seq,
      version: hub.state.version,
      stream_id: hub.state.streamId,
      devices: hub.state.devices.length,
      fault: hub.faults.describe(),
      clock_offset_ms: hub.clockOffsetMs,
    })),
    route('POST', '/__admin/fault', (ctx) => {
      const body = objectBody(ctx.body);
      if (body.fault === 'restore') return changed({ restored: restoreDatabase(hub, body) });
      if (body.fault === 'revoke') {
        const targets =
          body.device_id !== undefined
            ? [findDevice(hub, body.device_id)]
            : hub.state.devices.filter((d) => !d.revokedAt);
        for (const d of targets) revokeDevice(hub, d);
        return changed({ revoked: targets.map((d) => d.id) });
      }
      return hub.faults.set(body);
    }),
    route('POST', '/__admin/enrollment-codes', (ctx) => {
      const { ttl_minutes: minutes } = objectBody(ctx.body);
      if (minutes !== undefined && !(Number.isInteger(minutes) && minutes > 0 && minutes <= 7 * 24 * 60))
        throw invalid('ttl_minutes notoʻgʻri');
      return changed(newCode(hub.state, hub.now(), minutes ? minutes * 60_000 : undefined));
    }),
    route('GET', '/__admin/enroll-requests', () => ({ requests: listRequests(hub.state, hub.now()) })),
    route('POST', '/__admin/enroll-requests/{id}/approve', (ctx) =>
      changed(decideEnrollment(hub.state, ctx.params.id, 'approve', objectBody(ctx.body).pairing_code, hub.now())),
    ),
    route('POST', '/__admin/enroll-requests/{id}/reject', (ctx) =>
      changed(decideEnrollment(hub.state, ctx.params.id, 'reject', null, hub.now())),
    ),
    route('GET', '/__admin/devices', () => ({ devices: hub.state.devices.map(deviceRow) })),
    route('POST', '/__admin/devices/{id}/revoke', (ctx) => {
      const device = findDevice(hub, ctx.params.id);
      revokeDevice(hub, device);
      return changed(deviceRow(device));
    }),
    route('POST', '/__admin/devices/{id}/offline-pin', (ctx) => {
      const device = findDevice(hub, ctx.params.id);
      const { allowed } = objectBody(ctx.body);
      if (typeof allowed !== 'boolean') throw invalid('allowed true yoki false boʻlishi kerak');
      device.offlinePinAllowed = allowed;
      return changed(deviceRow(device));
    }),
    route('POST', '/__admin/sessions/expire', (ctx) => {
      const { employee_id: employeeId } = objectBody(ctx.body);
      let ended = 0;
      for (const s of hub.state.sessions) {
        if (employeeId !== undefined && s.employeeId !== employeeId) continue;
        if (s.accessExpiresAt > hub.now()) ended += 1;
        s.accessExpiresAt = Math.min(s.accessExpiresAt, hub.now());
      }
      return changed({ expired: ended });
    }),
    route('POST', '/__admin/clock', (ctx) => {
      const { offset_ms: offset } = objectBody(ctx.body);
      if (!Number.isInteger(offset)) throw invalid('offset_ms butun son boʻlishi kerak');
      hub.clockOffsetMs = offset;
      return { clock_offset_ms: offset, server_time: new Date(hub.now()).toISOString() };
    }),
    route('GET', '/__admin/events', (ctx) => {
      const deviceId = ctx.query.get('device_id');
      const limit = latestLimit(ctx.query.get('limit'));
      const events = hub.state.events.filter((e) => !deviceId || e.device_id === deviceId);
      return { events: events.slice(-limit).map(serverEvent), seq: hub.state.seq };
    }),
    route('GET', '/__admin/tickets', (ctx) => {
      const orderId = ctx.query.get('order_id');
      const ofOrder = (r) => !orderId || r.order_id === orderId;
      return { tickets: hub.state.tickets.filter(ofOrder), skipped: hub.state.skippedStations.filter(ofOrder) };
    }),
    route('GET', '/__admin/control-reports', () => ({ reports: hub.state.controlReports })),
    route('GET', '/__admin/stop-changes', () => ({ changes: hub.state.stopChanges })),
    route('POST', '/__admin/pin-lock/lift', () => changed({ tenant_pin_lock: liftTenantPinLock(hub) })),
    route('GET', '/__admin/authorize-requests', () => ({ requests: listApprovalRequests(hub) })),
    route('POST', '/__admin/authorize-requests/{id}/approve', (ctx) =>
      decideRequest(hub, ctx.params.id, 'approve', objectBody(ctx.body)),
    ),
    route('POST', '/__admin/authorize-requests/{id}/reject', (ctx) =>
      decideRequest(hub, ctx.params.id, 'reject', objectBody(ctx.body)),
    ),
    route('POST', '/__admin/menu/items/{id}/stop', (ctx) => {
      changeStop(hub, ctx.params.id, objectBody(ctx.body));
      return changed({ version: hub.state.version });
    }),
    route('PUT', '/__admin/reference/{section}', (ctx) => {
      setSection(hub.state, ctx.params.section, ctx.body);
      if (ctx.params.section === 'tenant') installTenant(hub.core, hub.state);
      return changed({ version: hub.state.version });
    }),
    route('POST', '/__admin/tickets/{id}/ready', (ctx) => ({ sent: ticketReady(hub, ctx.params.id) })),
    route('POST', '/__admin/realtime', (ctx) => {
      const body = objectBody(ctx.body);
      if (typeof body.type !== 'string' || body.type === '') throw invalid('type kerak');
      const channel = typeof body.channel === 'string' ? body.channel : `location:${hub.state.location.id}`;
      const seq = Number.isInteger(body.seq) ? body.seq : null;
      hub.realtime?.send(channel, body.type, seq, body.payload ?? {});
      return { sent: true, channel };
    }),
    ...checkAdminRoutes(hub),
    ...fiscalAdminRoutes(hub),
  ];
}
