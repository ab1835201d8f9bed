// A hub-dev of the benchmarks' own on a busy evening, serving the built page:
// the menu of 1,000 dishes and the hall of 60 tables of the boot benchmarks,
// with an open order at every table (2,500 events in all, pushed through the
// hub's own API as another terminal would). Terminals link to it by code.
import { randomUUID } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { referenceSections } from '../../hub-dev/src/demo.mjs';
import { STAFF, startHub } from '../../hub-dev/testkit/hub.mjs';
import { benchEvents, benchFloor, benchMenu } from './benchData.mjs';

const HUB_DEMO = resolve(import.meta.dirname, '../../hub-dev/demo');
const PUSH_BATCH = 500;
export const WAITER_PIN = STAFF.waiter.pin;
// What the tap benchmarks tap: the order of table 1, and two dishes of the
// first category (the cards name their dish).
export const TABLE_LABEL = '1';
export const DISH_CARDS = ['[data-dish="d0"]', '[data-dish="d40"]'];

// The benchmark's events as a terminal sends them: identifiers of its own kind
// (one per order, check and line), the waiter as the employee, a current time.
function hubEvents() {
  const ids = new Map();
  const idOf = (local) => ids.get(local) ?? ids.set(local, randomUUID()).get(local);
  const at = new Date().toISOString();
  return benchEvents().map((e) => {
    const id = randomUUID();
    const payload = { ...e.payload };
    for (const key of ['check_id', 'line_id']) if (key in payload) payload[key] = idOf(payload[key]);
    if ('server_id' in payload) payload.server_id = STAFF.waiter.id;
    return {
      ...e,
      id,
      idempotency_key: id,
      aggregate_id: idOf(e.aggregate_id),
      occurred_at: at,
      employee_id: STAFF.waiter.id,
      device_clock_offset: 0,
      payload,
    };
  });
}

export async function startBusyHub() {
  const t = await startHub({ now: Date.now, pageDir: resolve(import.meta.dirname, '../dist') });
  try {
    const demo = (name) => JSON.parse(readFileSync(resolve(HUB_DEMO, name), 'utf8'));
    Object.assign(
      t.hub.state.sections,
      referenceSections(benchMenu(), benchFloor(), demo('printers.json'), demo('tenant.json'), (name) =>
        t.hub.core.call('uuidFromName', [name]),
      ),
    );
    const device = await t.enroll();
    const session = await t.signIn(device);
    const events = hubEvents();
    for (let i = 0; i < events.length; i += PUSH_BATCH) {
      const answer = await t.push(device, session, events.slice(i, i + PUSH_BATCH));
      if (answer.status !== 200 || answer.body.rejected?.length)
        throw new Error(`the busy evening was not stored: ${answer.text.slice(0, 500)}`);
    }
    // A connection code for one terminal to link with.
    const code = async () => (await t.admin('POST', '/enrollment-codes')).body.code;
    return { url: t.url, code, close: () => t.close() };
  } catch (e) {
    await t.close();
    throw e;
  }
}
