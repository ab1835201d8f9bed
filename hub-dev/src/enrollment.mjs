// Linking devices: one-time connection codes (15 minutes, single use) and
// link requests from the restaurant's own network that the owner approves.
import { createPublicKey, randomInt, randomUUID } from 'node:crypto';
import { isIP } from 'node:net';
import { digest, findByToken, newToken } from './auth.mjs';
import { HubError, invalid, notFound } from './errors.mjs';

export const CODE_TTL_MS = 15 * 60_000;
export const REQUEST_TTL_MS = 30 * 60_000;
export const OPEN_REQUESTS_MAX = 20;
// Finished requests (rejected, expired, cancelled, delivered) are kept for
// their devices' last poll and the admin list, the newest this many.
export const FINISHED_REQUESTS_KEPT = 100;
const CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const FORM_FACTORS = ['tablet', 'phone'];
const PLATFORMS = ['windows', 'android', 'web'];

/** Makes a connection code; only its digest is kept, and codes past their time are dropped. */
export function newCode(state, now, ttl = CODE_TTL_MS) {
  state.codes = state.codes.filter((c) => c.expiresAt > now);
  let code = '';
  for (let i = 0; i < 8; i++) code += CODE_ALPHABET[randomInt(CODE_ALPHABET.length)];
  state.codes.push({ codeDigest: digest(code), expiresAt: now + ttl, usedAt: null });
  return { code, expires_at: new Date(now + ttl).toISOString() };
}

// A text field of the body, or null when it is absent.
function optionalText(body, key, { max = 200 } = {}) {
  const v = body?.[key];
  if (v === undefined || v === null) return null;
  if (typeof v !== 'string' || v.length > max) throw invalid(`${key} matn boʻlishi kerak`, { field: key });
  return v;
}

// A text field the body must have.
function text(body, key, options = {}) {
  const v = optionalText(body, key, options);
  if (v === null) throw invalid(`${key} kerak`, { field: key });
  return v;
}

function oneOf(body, key, values) {
  const v = text(body, key);
  if (!values.includes(v)) throw invalid(`${key} notoʻgʻri`, { field: key, allowed: values });
  return v;
}

// The device's description, common to both ways of linking.
function deviceFields(body) {
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw invalid('JSON obyekt kerak');
  return {
    form_factor: oneOf(body, 'form_factor', FORM_FACTORS),
    platform: oneOf(body, 'platform', PLATFORMS),
    app_version: text(body, 'app_version', { max: 64 }),
    name: optionalText(body, 'name') ?? 'POS',
  };
}

// The public key must be a P-256 key in DER SubjectPublicKeyInfo, base64.
function publicKey(body) {
  const b64 = text(body, 'public_key', { max: 1000 });
  try {
    const key = createPublicKey({ key: Buffer.from(b64, 'base64'), format: 'der', type: 'spki' });
    if (key.asymmetricKeyDetails?.namedCurve !== 'prime256v1') throw new Error('curve');
  } catch {
    throw invalid('public_key P-256 SPKI kalit boʻlishi kerak', { field: 'public_key' });
  }
  return b64;
}

// The next free terminal code: T01, T02, …
function nextDeviceCode(state) {
  const used = new Set(state.devices.map((d) => d.code));
  for (let n = 1; ; n++) {
    const code = `T${String(n).padStart(2, '0')}`;
    if (!used.has(code)) return code;
  }
}

/** Registers a device; its token is made when it is handed out. */
function addDevice(state, fields, { offlinePinAllowed, publicKey: key }, now) {
  const device = {
    id: randomUUID(),
    code: nextDeviceCode(state),
    tokenDigest: null,
    ...fields,
    publicKey: key,
    offlinePinAllowed,
    enrolledAt: new Date(now).toISOString(),
    revokedAt: null,
  };
  state.devices.push(device);
  return device;
}

/** The enrollment answer with a new device token: shown only here, kept only as a digest. */
function handOut(state, device) {
  const token = newToken();
  device.tokenDigest = digest(token);
  const answer = {
    device_id: device.id,
    device_token: token,
    tenant_id: state.tenantId,
    location_id: state.location.id,
    offline_pin_allowed: device.offlinePinAllowed,
    device_code: device.code,
  };
  if (device.offlinePinAllowed) {
    Object.assign(answer, { pin_key: state.keys.pinKey, card_key: state.keys.cardKey, pwd_key: state.keys.pwdKey });
  }
  return answer;
}

/** POST /devices/enroll */
export function enrollByCode(state, body, now) {
  const fields = deviceFields(body);
  const typed = text(body, 'enrollment_code', { max: 64 }).trim().toUpperCase();
  const key = publicKey(body);
  const code = findByToken(state.codes, 'codeDigest', typed);
  if (!code || code.usedAt || code.expiresAt <= now) {
    throw new HubError(400, 'ENROLLMENT_CODE_INVALID', 'ulanish kodi notoʻgʻri yoki muddati oʻtgan');
  }
  code.usedAt = now;
  return handOut(state, addDevice(state, fields, { offlinePinAllowed: true, publicKey: key }, now));
}

/** The restaurant's own network: loopback and private addresses. */
export function isLocalAddress(address) {
  if (typeof address !== 'string') return false;
  const a = address.startsWith('::ffff:') && isIP(address.slice(7)) === 4 ? address.slice(7) : address;
  if (isIP(a) === 4) {
    const [x, y] = a.split('.').map(Number);
    return (
      x === 127 || x === 10 || (x === 172 && y >= 16 && y <= 31) || (x === 192 && y === 168) || (x === 169 && y === 254)
    );
  }
  if (isIP(a) === 6) {
    const lower = a.toLowerCase();
    return lower === '::1' || /^f[cd]/.test(lower) || /^fe[89ab]/.test(lower);
  }
  return false;
}

function expireRequests(state, now) {
  for (const r of state.requests) if (r.status === 'pending' && r.expiresAt <= now) r.status = 'expired';
}

// An approved request waits for its device to collect the token; the other
// finished ones go, oldest first, beyond the number kept.
function dropFinishedRequests(state) {
  const finished = state.requests.filter((r) => r.status !== 'pending' && r.status !== 'approved');
  const dropped = new Set(finished.slice(0, Math.max(0, finished.length - FINISHED_REQUESTS_KEPT)));
  if (dropped.size) state.requests = state.requests.filter((r) => !dropped.has(r));
}

/** POST /devices/enroll-request */
export function requestEnrollment(state, body, remoteAddress, now) {
  if (!isLocalAddress(remoteAddress)) {
    throw new HubError(403, 'ENROLL_CODE_REQUIRED', 'qurilma restoran tarmogʻida emas — ulanish kodini kiriting');
  }
  if (body?.device_type !== 'pos') throw invalid('device_type "pos" boʻlishi kerak', { field: 'device_type' });
  const fields = deviceFields(body);
  expireRequests(state, now);
  if (state.requests.filter((r) => r.status === 'pending').length >= OPEN_REQUESTS_MAX) {
    throw new HubError(429, 'ENROLL_REQUESTS_LIMIT', 'ochiq soʻrovlar juda koʻp');
  }
  dropFinishedRequests(state);
  const pollToken = newToken();
  const request = {
    id: randomUUID(),
    pollDigest: digest(pollToken),
    pairingCode: String(randomInt(1_000_000)).padStart(6, '0'),
    status: 'pending',
    fields,
    remoteAddress,
    createdAt: now,
    expiresAt: now + REQUEST_TTL_MS,
    deviceId: null,
  };
  state.requests.push(request);
  return {
    request_id: request.id,
    poll_token: pollToken,
    expires_in: REQUEST_TTL_MS / 1000,
    pairing_code: request.pairingCode,
  };
}

// The request named in the path, proven by its poll token; anything else is
// "not found" so a guesser learns nothing.
function polledRequest(state, requestId, pollToken) {
  const request = state.requests.find((r) => r.id === requestId);
  if (!request || !findByToken([request], 'pollDigest', pollToken)) throw notFound('soʻrov topilmadi');
  return request;
}

/** GET /devices/enroll-request/{id}?poll_token= — hands the device token out exactly once. */
export function pollEnrollment(state, requestId, pollToken, now) {
  const request = polledRequest(state, requestId, pollToken);
  expireRequests(state, now);
  if (request.status === 'approved') {
    const device = state.devices.find((d) => d.id === request.deviceId);
    request.status = 'delivered';
    if (device && !device.revokedAt) return { status: 'approved', ...handOut(state, device) };
  }
  return { status: request.status };
}

/** DELETE /devices/enroll-request/{id}?poll_token= */
export function cancelEnrollment(state, requestId, pollToken) {
  const request = polledRequest(state, requestId, pollToken);
  if (request.status === 'pending') request.status = 'cancelled';
  return { status: request.status };
}

/** The owner's decision on a request (admin). Approval needs the pairing code shown on the device. */
export function decideEnrollment(state, requestId, decision, pairingCode, now) {
  expireRequests(state, now);
  const request = state.requests.find((r) => r.id === requestId);
  if (!request) throw notFound('soʻrov topilmadi');
  if (request.status !== 'pending') throw new HubError(409, 'INVALID_TRANSITION', `soʻrov holati: ${request.status}`);
  if (decision === 'reject') {
    request.status = 'rejected';
    return { status: request.status };
  }
  if (pairingCode !== request.pairingCode) throw invalid('juftlash kodi mos emas', { field: 'pairing_code' });
  const device = addDevice(state, request.fields, { offlinePinAllowed: false, publicKey: null }, now);
  request.status = 'approved';
  request.deviceId = device.id;
  return { status: request.status, device_id: device.id };
}

/** The pending requests as the admin panel lists them. */
export function listRequests(state, now) {
  expireRequests(state, now);
  return state.requests.map((r) => ({
    request_id: r.id,
    status: r.status,
    pairing_code: r.pairingCode,
    name: r.fields.name,
    form_factor: r.fields.form_factor,
    platform: r.fields.platform,
    remote_address: r.remoteAddress,
    expires_at: new Date(r.expiresAt).toISOString(),
  }));
}
