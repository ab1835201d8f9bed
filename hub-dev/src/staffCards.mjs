// Staff cards: a manager binds a card to an employee (the hub makes a random
// token, answers it once for the terminal to write, and keeps only the
// digest's hash), lists and revokes cards; a tapped card signs its holder in
// (POST /auth/card) or approves an action (the digest in /auth/authorize).
// Card checks are counted per device like PIN checks: the attempt counts
// before the card is looked up, so guesses sent at once meet the limit too.
import { createHmac, randomBytes, randomUUID } from 'node:crypto';
import { levelOf } from './approvals.mjs';
import { digest as sha256, openSession, requireDevice, requireStaff, sameDigest } from './auth.mjs';
import { HubError, forbidden, invalid, notFound } from './errors.mjs';
import { checkClockOffset } from './events.mjs';
import { route } from './http.mjs';
import { touch } from './reference.mjs';

export const CARD_LIMIT = 5;
export const CARD_ATTEMPTS = 10; // unknown cards in a row per device before a pause
export const CARD_PAUSE_MS = 60_000;
export const PRIVILEGED_ROLES = ['owner', 'manager', 'accountant'];
const MANAGE = 'staff_card.manage';
const VIEW = 'staff_card.view';
const STATUSES = ['revoked', 'lost'];

const cardsOf = (state) => (state.staffCards ??= []);
const failuresOf = (state) => (state.cardFailures ??= {});
const isDigest = (d) => typeof d === 'string' && /^[0-9a-fA-F]{64}$/.test(d);

/** The digest the terminal's host computes for a token: hex HMAC-SHA-256 under the card key. */
export const cardDigest = (cardKey, tokenHex) =>
  createHmac('sha256', Buffer.from(cardKey, 'base64url')).update(Buffer.from(tokenHex, 'hex')).digest('hex');

function row(state, card) {
  const employee = state.staff.find((e) => e.id === card.employee_id);
  return {
    id: card.id,
    employee_id: card.employee_id,
    employee_name: employee?.full_name ?? '',
    label: card.label,
    status: card.status,
    issued_at: card.issued_at,
    last_used_at: card.last_used_at,
  };
}

/** The verifiers of an employee's active cards for the snapshot; none for privileged roles (online only). */
export function cardVerifiers(state, employee) {
  if (PRIVILEGED_ROLES.includes(employee.role)) return [];
  return cardsOf(state)
    .filter((c) => c.employee_id === employee.id && c.status === 'active')
    .map((c) => c.verifier);
}

/** The active card with this digest and its employee, or null (constant time per card). */
function holderOf(state, cardDigestHex) {
  const wanted = sha256(cardDigestHex.toLowerCase());
  let found = null;
  for (const card of cardsOf(state)) if (sameDigest(card.digestHash, wanted)) found = card;
  if (!found || found.status !== 'active') return null;
  const employee = state.staff.find((e) => e.id === found.employee_id);
  return employee ? { card: found, employee } : null;
}

/**
 * Looks a card up, counting the attempt first against the device's unknown
 * cards in a row; too many → 429 CARD_LOCKED. Answers the holder or null.
 */
function countedCardLookup(hub, deviceId, cardDigestHex, now) {
  const failures = failuresOf(hub.state);
  const before = failures[deviceId] ?? { count: 0, until: 0 };
  if (before.until > now || before.count >= CARD_ATTEMPTS) {
    throw new HubError(429, 'CARD_LOCKED', 'notoʻgʻri karta juda koʻp — biroz kuting', {
      retry_after_ms: Math.max(before.until - now, 0),
    });
  }
  const counted = { count: before.count + 1, until: 0 };
  failures[deviceId] = counted;
  const holder = holderOf(hub.state, cardDigestHex);
  if (holder) {
    delete failures[deviceId];
    holder.card.last_used_at = new Date(now).toISOString();
  } else if (counted.count >= CARD_ATTEMPTS) {
    Object.assign(counted, { count: 0, until: now + CARD_PAUSE_MS });
  }
  hub.changed();
  return holder;
}

const cardInvalid = () => new HubError(401, 'CARD_INVALID', 'karta tanilmadi');

function digestFrom(body) {
  const d = body?.digest;
  if (!isDigest(d)) throw invalid('digest 64 ta oʻn oltilik belgi boʻlishi kerak', { field: 'digest' });
  return d;
}

/** POST /auth/card: a session for the card's holder, as for a PIN. */
export function signInByCard(hub, ctx) {
  const device = requireDevice(hub.state, ctx.req);
  checkClockOffset(hub, ctx.headers['x-clock-offset']);
  const d = digestFrom(ctx.body);
  const now = hub.now();
  const holder = countedCardLookup(hub, device.id, d, now);
  if (!holder) throw cardInvalid();
  const answer = openSession(hub.state, holder.employee, device, now, hub.sessionTtlMs);
  hub.changed();
  return answer;
}

/** The approver behind a card in /auth/authorize (401 for any card that cannot approve). */
export function cardApprover(hub, deviceId, cardDigestHex, now) {
  if (!isDigest(cardDigestHex)) throw invalid('digest 64 ta oʻn oltilik belgi boʻlishi kerak', { field: 'digest' });
  const holder = countedCardLookup(hub, deviceId, cardDigestHex, now);
  if (!holder) throw cardInvalid();
  return holder.employee;
}

// The manager's session and right; a privileged employee's cards are the owner's to handle.
function managerFor(hub, ctx, employee) {
  const { employee: manager } = requireStaff(hub.state, ctx.req, hub.now());
  if (levelOf(hub, manager, MANAGE) !== 'allow') throw forbidden('kartalarni faqat menejer boshqaradi');
  if (employee && PRIVILEGED_ROLES.includes(employee.role) && manager.role !== 'owner')
    throw new HubError(403, 'OWNER_REQUIRED', 'bu xodimning kartasini faqat egasi boshqaradi');
  return manager;
}

function bind(hub, ctx) {
  const { employee_id: employeeId, label = null } = ctx.body ?? {};
  if (typeof employeeId !== 'string') throw invalid('employee_id kerak', { field: 'employee_id' });
  if (label !== null && (typeof label !== 'string' || label.length > 60))
    throw invalid('label 60 belgigacha matn boʻlishi kerak', { field: 'label' });
  const employee = hub.state.staff.find((e) => e.id === employeeId);
  managerFor(hub, ctx, employee);
  if (!employee) throw notFound('xodim topilmadi');
  const active = cardsOf(hub.state).filter((c) => c.employee_id === employeeId && c.status === 'active');
  if (active.length >= CARD_LIMIT) throw new HubError(409, 'CARD_LIMIT', `xodimda ${CARD_LIMIT} ta faol karta bor`);
  const token = randomBytes(16).toString('hex');
  const d = cardDigest(hub.state.keys.cardKey, token);
  const card = {
    id: randomUUID(),
    employee_id: employeeId,
    label: label?.trim() || null,
    status: 'active',
    issued_at: new Date(hub.now()).toISOString(),
    last_used_at: null,
    digestHash: sha256(d),
    verifier: hub.core.call('cardVerifier', [d]),
  };
  cardsOf(hub.state).push(card);
  touch(hub.state, 'employees');
  hub.changed();
  return { ...row(hub.state, card), token };
}

function revoke(hub, ctx) {
  const card = cardsOf(hub.state).find((c) => c.id === ctx.params.id);
  const employee = card && hub.state.staff.find((e) => e.id === card.employee_id);
  managerFor(hub, ctx, employee);
  if (!card) throw notFound('karta topilmadi');
  const { status } = ctx.body ?? {};
  if (!STATUSES.includes(status)) throw invalid('status "revoked" yoki "lost" boʻlishi kerak', { field: 'status' });
  card.status = status;
  touch(hub.state, 'employees');
  hub.changed();
  return row(hub.state, card);
}

function list(hub, ctx) {
  const { employee: manager } = requireStaff(hub.state, ctx.req, hub.now());
  if (levelOf(hub, manager, VIEW) !== 'allow') throw forbidden('kartalarni koʻrishga ruxsat yoʻq');
  const employeeId = ctx.query.get('employee_id');
  const cards = cardsOf(hub.state).filter((c) => employeeId === null || c.employee_id === employeeId);
  return { cards: cards.map((c) => row(hub.state, c)) };
}

export function staffCardRoutes(hub) {
  return [
    route('POST', '/auth/card', (ctx) => signInByCard(hub, ctx)),
    route('GET', '/staff-cards', (ctx) => list(hub, ctx)),
    route('POST', '/staff-cards', (ctx) => bind(hub, ctx)),
    route('POST', '/staff-cards/{id}/revoke', (ctx) => revoke(hub, ctx)),
  ];
}
