import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { businessDayEnd } from '../src/stopGroups.mjs';
import { STAFF, linkedHub } from '../testkit/hub.mjs';

// A group of dishes stopped at once by a manager, reopened, and a dish held
// by another reason staying stopped.
describe('stop groups', () => {
  let t;
  let device;
  let waiter;
  let manager;
  before(async () => {
    ({ t, device, session: waiter } = await linkedHub());
    manager = await t.signIn(device, STAFF.manager.pin);
  });
  after(() => t.close());

  const as = (session, body) => ({ auth: `Bearer ${session.access_token}`, ...(body ? { body } : {}) });
  const groups = async () => {
    const res = await t.request('GET', '/menu/stop-groups', as(manager));
    assert.equal(res.status, 200, res.text);
    return res.body;
  };
  const fish = async () => (await groups()).groups.find((g) => g.name === 'Baliq');
  const rowOf = (itemId) => t.hub.state.sections.menu_item_availability.find((r) => r.menu_item_id === itemId);

  it('lists the groups with their dishes and the end of the business day', async () => {
    const list = await groups();
    assert.equal(list.business_day_end, businessDayEnd(t.clock.now));
    const group = await fish();
    assert.deepEqual([group.kind, group.item_count, group.stopped], ['ingredient', 4, false]);
    assert.ok(group.items.every((i) => i.stopped === false));
  });

  it('stops every dish of a group, with the reason, and reopens all but one held by hand', async () => {
    const group = await fish();
    const stop = await t.request(
      'POST',
      `/menu/stop-groups/${group.id}/stop`,
      as(manager, { until: null, note: 'Tugadi' }),
    );
    assert.deepEqual(stop.body, { id: group.id, stopped_items: 4, until: null });
    for (const item of group.items) {
      assert.deepEqual(
        [rowOf(item.menu_item_id).is_available, rowOf(item.menu_item_id).stopped_by_group],
        [false, 'Baliq'],
      );
    }
    assert.equal((await fish()).stopped, true);

    const held = group.items[0].menu_item_id;
    await t.admin('POST', `/menu/items/${held}/stop`, { stopped: true, note: 'qoʻlda' });
    const resumed = await t.request('POST', `/menu/stop-groups/${group.id}/resume`, as(manager, {}));
    assert.deepEqual(resumed.body, { resumed_items: 3, still_stopped: [{ menu_item_id: held, by: ['manual'] }] });
    assert.deepEqual(
      (await fish()).items.map((i) => i.stopped),
      [true, false, false, false],
    );
  });

  for (const [what, session, body, status] of /** @type {[string, () => any, any, number][]} */ ([
    ['a waiter', () => waiter, { until: null }, 403],
    ['a note over 80 characters', () => manager, { until: null, note: 'x'.repeat(81) }, 400],
    ['an end that has passed', () => manager, { until: '2020-01-01T00:00:00Z' }, 400],
  ])) {
    it(`refuses ${what}`, async () => {
      const group = await fish();
      const res = await t.request('POST', `/menu/stop-groups/${group.id}/stop`, as(session(), body));
      assert.equal(res.status, status);
    });
  }

  it('a stop for two hours ends by itself', async () => {
    const group = await fish();
    const until = new Date(t.clock.now + 2 * 3_600_000).toISOString();
    await t.request('POST', `/menu/stop-groups/${group.id}/stop`, as(manager, { until }));
    assert.equal((await fish()).stopped, true);
    t.clock.now += 2 * 3_600_000 + 1;
    manager = await t.signIn(device, STAFF.manager.pin); // the first session has run out meanwhile
    const later = await fish();
    assert.equal(later.stopped, false);
    assert.equal(later.items[1].stopped, false);
  });
});
