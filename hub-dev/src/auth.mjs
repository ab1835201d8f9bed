// Identities: device tokens, staff sessions and PIN hashes. Tokens are random,
// kept only as SHA-256 digests and compared in constant time; PINs are kept
// only as hashes and never logged.
import { createHash, createHmac, randomBytes, randomUUID, scrypt, timingSafeEqual } from 'node:crypto';
import { promisify } from 'node:util';
import { HubError, invalid, unauthenticated } from './errors.mjs';

/** @type {(pin: string, salt: string, length: number, options?: import('node:crypto').ScryptOptions) => Promise<Buffer>} */
const scryptAsync = promisify(scrypt);

export const ACCESS_TTL_MS = 15 * 60_000;
export const REFRESH_TTL_MS = 12 * 3600_000;
export const PIN_ATTEMPTS = 10; // wrong PINs in a row per device before a pause
export const PIN_PAUSE_MS = 60_000;

export const newToken = (bytes = 32) => randomBytes(bytes).toString('base64url');
export const newKey = () => randomBytes(32).toString('base64url');
export const digest = (token) => createHash('sha256').update(String(token)).digest('hex');

/** Constant-time comparison of two hex digests. */
export function sameDigest(a, b) {
  if (typeof a !== 'string' || typeof b !== 'string' || a.length !== b.length) return false;
  return timingSafeEqual(Buffer.from(a, 'hex'), Buffer.from(b, 'hex'));
}

/** Finds the record whose `field` digest matches the token, in constant time per record. */
export function findByToken(records, field, token) {
  if (typeof token !== 'string' || token === '') return undefined;
  const wanted = digest(token);
  let found;
  for (const r of records) if (sameDigest(r[field], wanted)) found = r;
  return found;
}

/** The tenant's PIN hash, the same formula as the terminal: hex HMAC-SHA-256 under the base64url key. */
export const pinHash = (pinKey, pin) =>
  createHmac('sha256', Buffer.from(pinKey, 'base64url')).update(pin, 'utf8').digest('hex');

// scrypt's cost (N) for PIN hashes; a hash made at another cost keeps it.
export const PIN_HASH_COST = 16384;

/**
 * A salted slow hash for the hub's own check of any PIN (also those never sent
 * to devices). A lower `cost` is for simulations that sign in thousands of times.
 */
export async function slowPinHash(pin, salt = randomBytes(16).toString('hex'), cost = PIN_HASH_COST) {
  const hash = /** @type {Buffer} */ (await scryptAsync(pin, salt, 32, { N: cost })).toString('hex');
  return cost === PIN_HASH_COST ? { salt, hash } : { salt, hash, cost };
}

export async function pinMatches(pin, stored) {
  if (!stored) return false;
  const { hash } = await slowPinHash(pin, stored.salt, stored.cost);
  return sameDigest(hash, stored.hash);
}

export const isPin = (pin) => typeof pin === 'string' && /^[0-9]{4,8}$/.test(pin);

// PIN checks still running, per table of wrong PINs and device (in memory: a
// restart ends them all).
const running = new WeakMap();

/**
 * Looks a PIN up among the staff, counting it against the device's wrong PINs
 * in `failures` (device id → {count, until}). A check counts from its start,
 * so guesses sent at once meet the limit like guesses sent one after another.
 * Answers {pausedFor} when the device must wait (nothing was checked), else
 * {employee} (a right PIN clears the wrong ones) or {employee: undefined,
 * pausedNow} after a wrong one.
 * @param {{attempts: number, pauseMs: number}} limit
 */
export async function countedPinLookup(failures, deviceId, limit, now, staff, pin) {
  const checks = running.get(failures) ?? new Map();
  running.set(failures, checks);
  const before = failures[deviceId] ?? { count: 0, until: 0 };
  if (before.until > now) return { pausedFor: before.until - now };
  const inFlight = checks.get(deviceId) ?? 0;
  if (before.count + inFlight >= limit.attempts) return { pausedFor: limit.pauseMs };
  checks.set(deviceId, inFlight + 1);
  let matches;
  try {
    matches = isPin(pin) ? await Promise.all(staff.map((e) => pinMatches(pin, e.pinSlow))) : [];
  } finally {
    const left = (checks.get(deviceId) ?? 1) - 1;
    if (left > 0) checks.set(deviceId, left);
    else checks.delete(deviceId);
  }
  const employee = staff.find((_, i) => matches[i]);
  if (employee) {
    delete failures[deviceId];
    return { employee };
  }
  const after = failures[deviceId] ?? { count: 0, until: 0 };
  after.count += 1;
  const pausedNow = after.count >= limit.attempts;
  if (pausedNow) Object.assign(after, { count: 0, until: now + limit.pauseMs });
  failures[deviceId] = after;
  return { employee: undefined, pausedNow, pausedFor: pausedNow ? limit.pauseMs : 0 };
}

/** Splits an authorization header into its scheme and credential. */
export function credential(req) {
  const header = req.headers.authorization;
  if (typeof header !== 'string') return null;
  const match = /^(\S+)\s+(\S+)$/.exec(header.trim());
  return match ? { scheme: match[1].toLowerCase(), value: match[2] } : null;
}

export const revoked = (status = 403) => new HubError(status, 'DEVICE_REVOKED', 'qurilma bekor qilingan');

/**
 * The device behind a device token, or an error: missing or unknown token →
 * UNAUTHENTICATED, revoked device → DEVICE_REVOKED.
 */
export function deviceOf(state, token, revokedStatus = 403) {
  const device = findByToken(state.devices, 'tokenDigest', token);
  if (!device) throw unauthenticated('qurilma tanilmadi');
  if (device.revokedAt) throw revoked(revokedStatus);
  return device;
}

/** The device of a request authenticated as "Device <token>". */
export function requireDevice(state, req) {
  const c = credential(req);
  if (!c || c.scheme !== 'device') throw unauthenticated('qurilma tokeni kerak');
  return deviceOf(state, c.value);
}

/** Who stands behind a request: a device alone, or a staff session with its device. */
export function requireCaller(state, req, now) {
  const c = credential(req);
  if (c?.scheme === 'device') return { device: deviceOf(state, c.value), session: null };
  if (c?.scheme !== 'bearer') throw unauthenticated();
  const session = findByToken(state.sessions, 'accessDigest', c.value);
  const device = session && state.devices.find((d) => d.id === session.deviceId);
  if (!device) throw unauthenticated();
  if (device.revokedAt) throw revoked(); // told before the ended session, so the device knows why
  if (session.ended || session.accessExpiresAt <= now) throw unauthenticated('seans muddati tugagan');
  return { device, session };
}

/** A call made for a person: the staff session, its device and its employee. */
export function requireStaff(state, req, now) {
  const { device, session } = requireCaller(state, req, now);
  if (!session) throw unauthenticated('xodim seansi kerak');
  const employee = state.staff.find((e) => e.id === session.employeeId);
  if (!employee) throw unauthenticated('xodim topilmadi');
  return { device, session, employee };
}

/** Opens a session for an employee on a device; answers the session answer body. */
export function openSession(state, employee, device, now, ttl = ACCESS_TTL_MS) {
  const accessToken = newToken();
  const refreshToken = newToken();
  state.sessions.push({
    id: randomUUID(),
    family: randomUUID(),
    employeeId: employee.id,
    deviceId: device.id,
    accessDigest: digest(accessToken),
    refreshDigest: digest(refreshToken),
    accessExpiresAt: now + ttl,
    refreshExpiresAt: now + REFRESH_TTL_MS,
    ended: false,
  });
  return sessionAnswer(employee, accessToken, refreshToken, ttl);
}

function sessionAnswer(employee, accessToken, refreshToken, ttl) {
  return {
    access_token: accessToken,
    refresh_token: refreshToken,
    expires_in: Math.floor(ttl / 1000),
    employee: { id: employee.id, full_name: employee.full_name, role: employee.role },
    help_enabled: true,
    help_default: true,
    help_mode: 'inherit',
  };
}

/**
 * Exchanges a refresh token for the next session of the same family. A used
 * refresh token presented again ends the whole family (REFRESH_REUSED).
 */
export function refreshSession(state, device, refreshToken, now, ttl = ACCESS_TTL_MS) {
  if (typeof refreshToken !== 'string' || refreshToken === '') throw invalid('refresh_token kerak');
  const session = findByToken(state.sessions, 'refreshDigest', refreshToken);
  if (!session || session.deviceId !== device.id) throw new HubError(401, 'SESSION_REVOKED', 'seans topilmadi');
  if (session.refreshed) {
    for (const s of state.sessions) if (s.family === session.family) s.ended = true;
    throw new HubError(401, 'REFRESH_REUSED', 'yangilash tokeni qayta ishlatildi');
  }
  if (session.ended || session.refreshExpiresAt <= now) throw new HubError(401, 'SESSION_REVOKED', 'seans tugagan');
  const employee = state.staff.find((e) => e.id === session.employeeId);
  if (!employee) throw new HubError(401, 'SESSION_REVOKED', 'xodim topilmadi');
  session.refreshed = true;
  session.ended = true;
  const accessToken = newToken();
  const nextRefresh = newToken();
  state.sessions.push({
    ...session,
    id: randomUUID(),
    accessDigest: digest(accessToken),
    refreshDigest: digest(nextRefresh),
    accessExpiresAt: now + ttl,
    refreshExpiresAt: now + REFRESH_TTL_MS,
    refreshed: false,
    ended: false,
  });
  return sessionAnswer(employee, accessToken, nextRefresh, ttl);
}

/** Drops sessions whose refresh time has passed, so the list stays small. */
export function pruneSessions(state, now) {
  state.sessions = state.sessions.filter((s) => s.refreshExpiresAt > now);
}
