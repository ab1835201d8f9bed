import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { STAFF, linkedHub } from '../testkit/hub.mjs';
import { locationListener } from '../testkit/realtime.mjs';

// Each person's notifications and the news, read with their own session.
describe('notifications and news', () => {
  let t;
  let device;
  let waiter;
  let manager;
  before(async () => {
    ({ t, device, session: waiter } = await linkedHub());
    manager = await t.signIn(device, STAFF.manager.pin);
  });
  after(() => t.close());

  const as = (session) => ({ auth: `Bearer ${session.access_token}` });
  const inbox = async (session) => (await t.request('GET', '/me/inbox?limit=50', as(session))).body.notifications;
  const news = async (session, all = true) =>
    (await t.request('GET', `/me/news${all ? '?all=true' : ''}`, as(session))).body.news;

  it('a new notification reaches only its person, announced by realtime, and reads once', async () => {
    const socket = await locationListener(t.url, device);
    try {
      const heard = new Promise((resolve) => socket.on('event', resolve));
      const made = await t.admin('POST', '/inbox', {
        employee_id: STAFF.waiter.id,
        title: 'Sizga xabar',
        body: '<img src=x onerror=alert(1)>',
        severity: 'critical',
      });
      assert.equal(made.status, 200);
      assert.deepEqual(await heard, {
        type: 'inbox.created',
        seq: null,
        payload: { id: made.body.id, employee_id: STAFF.waiter.id },
      });
    } finally {
      socket.close();
    }
    const mine = await inbox(waiter);
    assert.equal(mine[0].title, 'Sizga xabar');
    assert.equal(mine[0].read, false);
    assert.ok(!(await inbox(manager)).some((n) => n.title === 'Sizga xabar'));

    assert.equal((await t.request('POST', `/me/inbox/${mine[0].id}/read`, { ...as(manager), body: {} })).status, 404);
    assert.equal((await t.request('POST', `/me/inbox/${mine[0].id}/read`, { ...as(waiter), body: {} })).status, 200);
    assert.equal((await inbox(waiter))[0].read, true);
  });

  it('news are read per person; "all" brings the read ones too', async () => {
    const unread = await news(waiter, false);
    assert.ok(unread.length > 0);
    await t.request('POST', '/me/news/read-all', { ...as(waiter), body: {} });
    assert.deepEqual(await news(waiter, false), []);
    assert.ok((await news(waiter)).every((n) => n.read));
    assert.ok((await news(manager, false)).length > 0, 'the manager’s stay unread');
  });

  it('asks for a person’s own session', async () => {
    for (const [path, auth, status] of [
      ['/me/inbox', t.deviceAuth(device), 401],
      ['/me/inbox?limit=0', `Bearer ${waiter.access_token}`, 400],
      ['/me/news', undefined, 401],
    ]) {
      assert.equal((await t.request('GET', path, { auth })).status, status, path);
    }
  });
});
