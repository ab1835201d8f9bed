// The hub's API as the terminal calls it: linking, sign-in, snapshot, delta,
// the event log, and the staff calls of the order and floor screens (guest
// lookup, the stop list, table cleaning).
import { authorize } from './approvals.mjs';
import {
  countedPinLookup,
  openSession,
  refreshSession,
  requireCaller,
  requireDevice,
  requireStaff,
  deviceOf,
  credential,
  PIN_ATTEMPTS,
  PIN_PAUSE_MS,
} from './auth.mjs';
import { checkRoutes } from './checksApi.mjs';
import { fiscalRoutes } from './fiscal.mjs';
import { cancelEnrollment, enrollByCode, pollEnrollment, requestEnrollment } from './enrollment.mjs';
import { HubError, invalid, unauthenticated } from './errors.mjs';
import { checkClockOffset, pullEvents, pushEvents } from './events.mjs';
import { lookupGuest } from './guests.mjs';
import { route } from './http.mjs';
import { cancelRequest, claimRequest, fileRequest, readRequest } from './remoteApprovals.mjs';
import { delta, snapshot } from './reference.mjs';
import { stopByStaff } from './stopList.mjs';
import { setTableState } from './tableState.mjs';
import { staffCardRoutes } from './staffCards.mjs';

function bodyObject(body) {
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw invalid('JSON obyekt kerak');
  return body;
}

// Sign-in by PIN: the hub checks every PIN against its own slow hashes, and
// pauses a device after too many wrong PINs in a row.
async function signInByPin(hub, ctx) {
  const device = requireDevice(hub.state, ctx.req);
  checkClockOffset(hub, ctx.headers['x-clock-offset']);
  const { pin } = bodyObject(ctx.body);
  if (typeof pin !== 'string') throw invalid('pin kerak', { field: 'pin' });
  const now = hub.now();
  const limit = { attempts: PIN_ATTEMPTS, pauseMs: PIN_PAUSE_MS };
  const found = await countedPinLookup(hub.state.pinFailures, device.id, limit, now, hub.state.staff, pin);
  if (!('employee' in found)) {
    throw new HubError(429, 'RATE_LIMITED', 'notoʻgʻri PIN juda koʻp — biroz kuting', {
      retry_after_ms: found.pausedFor,
    });
  }
  const { employee } = found;
  hub.changed();
  if (!employee) throw new HubError(401, 'PIN_INVALID', 'PIN notoʻgʻri');
  const answer = openSession(hub.state, employee, device, now, hub.sessionTtlMs);
  hub.changed();
  return answer;
}

export function apiRoutes(hub) {
  return [
    route('POST', '/devices/enroll', (ctx) => {
      const answer = enrollByCode(hub.state, ctx.body, hub.now());
      hub.changed();
      return answer;
    }),
    route('POST', '/devices/enroll-request', (ctx) => {
      const ticket = requestEnrollment(hub.state, ctx.body, ctx.req.socket.remoteAddress, hub.now());
      hub.changed();
      return ticket;
    }),
    route('GET', '/devices/enroll-request/{id}', (ctx) => {
      const answer = pollEnrollment(hub.state, ctx.params.id, ctx.query.get('poll_token'), hub.now());
      hub.changed();
      return answer;
    }),
    route('DELETE', '/devices/enroll-request/{id}', (ctx) => {
      const answer = cancelEnrollment(hub.state, ctx.params.id, ctx.query.get('poll_token'));
      hub.changed();
      return answer;
    }),
    route('POST', '/auth/pin', (ctx) => signInByPin(hub, ctx)),
    route('POST', '/auth/refresh', (ctx) => {
      const c = credential(ctx.req);
      if (!c || c.scheme !== 'device') throw unauthenticated('qurilma tokeni kerak');
      const device = deviceOf(hub.state, c.value, 401);
      const answer = refreshSession(hub.state, device, bodyObject(ctx.body).refresh_token, hub.now(), hub.sessionTtlMs);
      hub.changed();
      return answer;
    }),
    ...staffCardRoutes(hub),
    route('POST', '/auth/authorize', (ctx) => authorize(hub, ctx.req, ctx.body)),
    route('POST', '/auth/authorize-requests', (ctx) => fileRequest(hub, ctx.req, ctx.body)),
    route('GET', '/auth/authorize-requests/{id}', (ctx) => readRequest(hub, ctx.req, ctx.params.id)),
    route('POST', '/auth/authorize-requests/{id}/claim', (ctx) => claimRequest(hub, ctx.req, ctx.params.id)),
    route('DELETE', '/auth/authorize-requests/{id}', (ctx) => cancelRequest(hub, ctx.req, ctx.params.id)),
    route('GET', '/sync/snapshot', (ctx) => {
      const device = requireDevice(hub.state, ctx.req);
      const scope = ctx.query.get('scope');
      if (scope !== 'pos') throw invalid('scope "pos" boʻlishi kerak', { field: 'scope' });
      return snapshot(hub.state, hub.book, device, hub.now());
    }),
    route('GET', '/sync/delta', (ctx) => {
      requireDevice(hub.state, ctx.req);
      return delta(hub.state, ctx.query.get('since'), ctx.query.get('stream_id'), hub.now());
    }),
    route('GET', '/sync/events', (ctx) => {
      requireDevice(hub.state, ctx.req);
      return pullEvents(hub, ctx.query);
    }),
    route('POST', '/sync/events', (ctx) => {
      const caller = requireCaller(hub.state, ctx.req, hub.now());
      const answer = pushEvents(hub, caller, ctx.body, ctx.headers);
      hub.changed();
      return answer;
    }),
    route('GET', '/guests/lookup', (ctx) => {
      requireStaff(hub.state, ctx.req, hub.now());
      return lookupGuest(hub.state.guests, ctx.query.get('phone'));
    }),
    route('POST', '/menu/items/{id}/stop', (ctx) => stopByStaff(hub, ctx, 'stop')),
    route('POST', '/menu/items/{id}/resume', (ctx) => stopByStaff(hub, ctx, 'resume')),
    route('PATCH', '/tables/{id}/state', (ctx) => setTableState(hub, ctx)),
    ...checkRoutes(hub),
    ...fiscalRoutes(hub),
  ];
}
