// A real hub on a loopback port with a clock the test moves, and small
// clients for its API and admin endpoints.
import { generateKeyPairSync, randomUUID } from 'node:crypto';
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createHub } from '../src/hub.mjs';

export const START = Date.parse('2026-12-14T09:00:00.000Z');
export const ADMIN = 'test-admin-token';
export const STAFF = {
  manager: { id: '0193b7a2-0000-7000-8000-000000000001', pin: '1111' },
  waiter: { id: '0193b7a2-0000-7000-8000-000000000002', pin: '2222' },
  cashier: { id: '0193b7a2-0000-7000-8000-000000000003', pin: '3333' },
  host: { id: '0193b7a2-0000-7000-8000-000000000004', pin: '4444' },
  secondWaiter: { id: '0193b7a2-0000-7000-8000-000000000005', pin: '5555' },
};

// A tiny page folder so the static part has something to serve.
function pageDir() {
  const dir = mkdtempSync(join(tmpdir(), 'hub-page-'));
  mkdirSync(join(dir, 'assets'));
  writeFileSync(join(dir, 'index.html'), '<!doctype html><title>Kavrol POS</title>');
  writeFileSync(join(dir, 'assets', 'app.js'), 'export {};');
  return dir;
}

export function publicKey() {
  const { publicKey: key } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
  return key.export({ type: 'spki', format: 'der' }).toString('base64');
}

/** Starts a hub; `t.clock` is the hub's time in ms and may be moved by the test. */
export async function startHub(options = {}) {
  const clock = { now: START };
  const app = await createHub({
    adminToken: ADMIN,
    now: () => clock.now,
    log: () => {},
    pageDir: pageDir(),
    ...options,
  });
  const address = await app.listen(0, '127.0.0.1');
  const url = `http://127.0.0.1:${address.port}`;

  /**
   * One request; `body` is sent as JSON (as it is with `raw`), `auth` as the authorization header.
   * @param {string} method
   * @param {string} path
   * @param {{body?: any, auth?: string, headers?: Record<string, string>, raw?: boolean}} [options]
   */
  async function request(method, path, { body, auth, headers = {}, raw = false } = {}) {
    /** @type {Record<string, string>} */
    const h = { accept: 'application/json', ...headers };
    if (body !== undefined) h['content-type'] = 'application/json';
    if (auth) h.authorization = auth;
    const res = await fetch(url + path, {
      method,
      headers: h,
      body: body === undefined ? undefined : raw ? body : JSON.stringify(body),
    });
    const text = await res.text();
    let json;
    try {
      json = text ? JSON.parse(text) : null;
    } catch {
      json = undefined;
    }
    return { status: res.status, body: json, text, headers: res.headers };
  }
  const admin = (method, path, body) =>
    request(method, `/__admin${path}`, { body, headers: { 'x-admin-token': ADMIN } });

  async function enroll(overrides = {}) {
    const { body: code } = await admin('POST', '/enrollment-codes');
    const res = await request('POST', '/devices/enroll', {
      body: {
        enrollment_code: code.code,
        public_key: publicKey(),
        form_factor: 'tablet',
        platform: 'windows',
        app_version: '0.3.15',
        name: 'POS · tablet',
        ...overrides,
      },
    });
    if (res.status !== 200) throw new Error(`enroll failed: ${res.text}`);
    return res.body;
  }
  const deviceAuth = (device) => `Device ${device.device_token}`;

  async function signIn(device, pin = STAFF.waiter.pin) {
    const res = await request('POST', '/auth/pin', { body: { pin }, auth: deviceAuth(device) });
    if (res.status !== 200) throw new Error(`sign-in failed: ${res.text}`);
    return res.body;
  }

  const push = (device, session, events, headers = {}) =>
    request('POST', '/sync/events', {
      body: { device_id: device.device_id, events },
      auth: session ? `Bearer ${session.access_token}` : deviceAuth(device),
      headers: { 'x-idempotency-key': randomUUID(), ...headers },
    });

  return { app, hub: app.hub, url, clock, request, admin, enroll, deviceAuth, signIn, push, close: () => app.close() };
}

let counter = 0;
/** An event envelope as the terminal builds it. */
export function event(type, aggregateType, aggregateId, payload, extra = {}) {
  counter += 1;
  return {
    id: randomUUID(),
    type,
    aggregate_type: aggregateType,
    aggregate_id: aggregateId,
    occurred_at: new Date(START - 1000 + counter).toISOString(),
    payload,
    idempotency_key: randomUUID(),
    employee_id: STAFF.waiter.id,
    device_clock_offset: 0,
    ...extra,
  };
}

/**
 * An order with one line: order.created then order.line_added.
 * @param {{qty?: number, unitPrice?: number, number?: string}} [line]
 */
export function newOrder({ qty = 2, unitPrice = 3_500_000, number } = {}) {
  const orderId = randomUUID();
  const checkId = randomUUID();
  const lineId = randomUUID();
  return {
    orderId,
    checkId,
    lineId,
    events: [
      event('order.created', 'order', orderId, {
        check_id: checkId,
        table_ids: [],
        guest_count: 2,
        ...(number ? { order_number: number } : {}),
      }),
      event('order.line_added', 'order', orderId, {
        line_id: lineId,
        menu_item_id: randomUUID(),
        name: 'Osh',
        qty,
        unit_price: unitPrice,
        tax_rate_bp: 1200,
        prep_station_id: 'kitchen',
      }),
    ],
  };
}

/** Waits until `check` answers true, looking again on each turn of the event loop. */
export async function until(check) {
  while (!(await check())) await new Promise((resolve) => setImmediate(resolve));
}

/** A hub with one linked device and the waiter's session on it. */
export async function linkedHub(options) {
  const t = await startHub(options);
  const device = await t.enroll();
  return { t, device, session: await t.signIn(device) };
}
