import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { STAFF, linkedHub } from '../testkit/hub.mjs';
import { locationListener } from '../testkit/realtime.mjs';

// Staff meals waiting for a cashier: approved once, by whoever comes first.
describe('staff meals', () => {
  let t;
  let device;
  let waiter;
  let cashier;
  before(async () => {
    ({ t, device, session: waiter } = await linkedHub());
    cashier = await t.signIn(device, STAFF.cashier.pin);
  });
  after(() => t.close());

  const as = (session, body) => ({ auth: `Bearer ${session.access_token}`, ...(body ? { body } : {}) });
  const pending = async () => (await t.request('GET', '/staff-meals?status=pending', as(cashier))).body.meals;

  it('lists the demo lunches with the hub’s amounts', async () => {
    const meals = await pending();
    assert.equal(meals.length, 2);
    for (const m of meals) {
      assert.equal(
        m.subtotal,
        m.lines.reduce((s, l) => s + l.unit_price * l.qty, 0),
      );
      assert.equal(m.payable, Math.round((m.subtotal * 70) / 100));
    }
  });

  it('a meal ordered from a phone is announced, approved once, and a second decision is refused', async () => {
    const socket = await locationListener(t.url, device);
    try {
      const heard = new Promise((resolve) => socket.on('event', resolve));
      const item = t.hub.state.sections.menu_items[0];
      const made = await t.admin('POST', '/staff-meals', {
        employee_id: STAFF.host.id,
        lines: [{ menu_item_id: item.id, qty: 2 }],
      });
      assert.equal(made.status, 200);
      assert.deepEqual(await heard, { type: 'staff_meal.created', seq: null, payload: { id: made.body.id } });
      const approved = await t.request('POST', `/staff-meals/${made.body.id}/approve`, as(cashier, { tender: 'card' }));
      assert.deepEqual(
        [approved.body.status, approved.body.tender, approved.body.charged_amount],
        ['approved', 'card', made.body.payable],
      );
      const again = await t.request('POST', `/staff-meals/${made.body.id}/reject`, as(cashier, {}));
      assert.deepEqual([again.status, again.body.error.code], [409, 'MEAL_NOT_PENDING']);
    } finally {
      socket.close();
    }
  });

  it('is for those who take payments', async () => {
    assert.equal((await t.request('GET', '/staff-meals?status=pending', as(waiter))).status, 403);
    const [meal] = await pending();
    const bad = await t.request('POST', `/staff-meals/${meal.id}/approve`, as(cashier, { tender: 'gold' }));
    assert.equal(bad.status, 400);
  });
});
