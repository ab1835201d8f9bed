// Whether a sending reached the hub is read from its own push, not from the
// link's status: the kitchen fallback prints only for events the hub did not take.
import { describe, expect, it } from 'vitest';
import { Clock } from '../src/core/clock';
import type { PosEvent } from '../src/events/envelope';
import { EventQueue } from '../src/events/eventQueue';
import { OfflineError } from '../src/hub/call';
import { ServerLink } from '../src/hub/serverLink';
import { memoryStore } from '../src/store/memoryStore';
import { META_CURSOR, META_FLOOR_REV, META_REFERENCE } from '../src/store/store';
import { useCore } from './coreFixture';
import { type HubAnswer, SyncHub } from './syncHub';

useCore();

const T = '2026-12-14T12:00:00.000Z';

const fired: PosEvent = {
  id: 'fired-1',
  type: 'order.fired',
  aggregate_type: 'order',
  aggregate_id: 'o1',
  occurred_at: T,
  payload: { line_ids: ['l1'] },
  idempotency_key: 'k-fired-1',
};

async function linkWith(push: HubAnswer | Error) {
  const store = memoryStore();
  await store.open();
  await store.setMeta(META_CURSOR, '10');
  await store.setMeta(META_FLOOR_REV, '2');
  await store.setMeta(META_REFERENCE, JSON.stringify({ version: 3, sections: {} }));
  await store.enqueue([fired]);
  // The pull after the push finds nobody: an accepted event then stays queued until a later pull.
  const hub = new SyncHub().on('POST', '/sync/events', push);
  const link = new ServerLink({
    store,
    queue: new EventQueue(store),
    clock: new Clock(
      () => Date.parse(T),
      () => Date.parse(T),
    ),
    creds: { baseUrl: 'http://hub.local', deviceToken: 'dev-token', deviceId: 'dev-1', locationId: 'loc-1' },
    session: { token: () => 'staff-token', present: () => true, refresh: async () => {} },
    ingestSnapshot: async () => {
      throw new Error('no snapshot here');
    },
    transport: hub.transport,
    now: () => Date.parse(T),
  });
  await link.load();
  return link;
}

describe('the sending’s own push', () => {
  it.each([
    [
      'accepted (still queued for the pull)',
      { body: { accepted: ['fired-1'], rejected: [], server_seq: 11, server_time: T } },
      [],
    ],
    [
      'refused for good (the hub decided: nothing to print)',
      { body: { accepted: [], rejected: [{ id: 'fired-1', code: 'VALIDATION', message: 'x' }], server_time: T } },
      [],
    ],
    ['no answer', new OfflineError(), ['fired-1']],
    ['server error', { status: 503, body: { error: { code: 'UNAVAILABLE', message: 'x' } } }, ['fired-1']],
  ] as const)('%s', async (_, push, waiting) => {
    const link = await linkWith(push as HubAnswer | Error);
    await link.sync();
    expect(await link.notYetTaken(['fired-1'])).toEqual(waiting);
  });
});
