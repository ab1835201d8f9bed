// A restarted terminal is the same terminal. The tenant's settings, the
// takeaway rate and the roles' rights come with the hub's reference data; a
// new page knows only the built-in ones until the start-up installs those it
// kept, before the first replay. Otherwise a restart shows other money than
// before it (and than the hub), and a right the owner took away comes back.
import { afterEach, describe, expect, it } from 'vitest';
import { paymentTotals } from '../../src/core/orders';
import { useCore } from '../coreFixture';
import { Rng } from './prng';
import { chargedFor, Terminal } from './terminal';
import { World } from './world';

useCore();

// A hub start loads its own core and the demo restaurant.
const TIMEOUT_MS = 60_000;
const VOID_SENT_LINE = 'order.void_line_post';

let world: World | null = null;
const terminals: Terminal[] = [];

afterEach(async () => {
  for (const t of terminals.splice(0)) await t.shutdown();
  await world?.close();
  world = null;
});

async function linkedTerminal(w: World, name: string, side: 0 | 1): Promise<Terminal> {
  const t = new Terminal(name, w.url, w.staff.waiter.pin, side);
  terminals.push(t);
  await t.enroll(await w.enrollmentCode());
  await t.start();
  expect(await t.sessionReady()).toBe(true);
  return t;
}

describe('a terminal after a restart', () => {
  it(
    "charges the tenant's service charge and keeps a right the owner took away",
    async () => {
      const w = (world = await World.start());
      await w.setSection('role_overrides', [{ role: 'manager', permission: VOID_SENT_LINE, level: 'deny' }]);
      const t = await linkedTerminal(w, 'A', 0);
      const rng = new Rng(5);
      t.tap(rng, 'open');
      t.tap(rng, 'add');
      t.tap(rng, 'add');
      await t.link.sync();
      const before = chargedFor(t.screen);
      expect(Object.keys(before)).toHaveLength(1);
      const [charged] = Object.values(before);
      // The demo tenant charges 10 % service; the built-in settings none.
      expect(charged.service_charge).toBeGreaterThan(0);
      expect(before).toEqual(w.openTotals);
      expect(await t.linked.approverFor(w.staff.manager.pin, VOID_SENT_LINE)).toBeNull();

      await t.stop();
      await t.start();
      expect(chargedFor(t.screen)).toEqual(before);
      expect(await t.linked.approverFor(w.staff.manager.pin, VOID_SENT_LINE)).toBeNull();
    },
    TIMEOUT_MS,
  );

  it(
    'charges a takeaway as the guest was told, on both terminals and the hub',
    async () => {
      const w = (world = await World.start());
      const a = await linkedTerminal(w, 'A', 0);
      const b = await linkedTerminal(w, 'B', 1);
      const orderId = a.openTakeaway(new Rng(9), 'Ali');
      await a.link.sync();
      await b.link.sync();
      const told = paymentTotals(a.screen[orderId], 'card');
      // The demo tenant's takeaway rate is 0: no service charge on a takeaway.
      expect(told.service_charge).toBe(0);
      expect(w.openTotals[orderId]).toEqual(told);
      expect(paymentTotals(b.screen[orderId], 'card')).toEqual(told);

      await a.stop();
      await a.start();
      expect(paymentTotals(a.screen[orderId], 'card')).toEqual(told);
    },
    TIMEOUT_MS,
  );

  it(
    "uses the tenant's settings that changed while it was running",
    async () => {
      const w = (world = await World.start());
      const t = await linkedTerminal(w, 'A', 0);
      const rng = new Rng(11);
      t.tap(rng, 'open');
      t.tap(rng, 'add');
      await t.link.sync();
      const before = chargedFor(t.screen);
      await w.setTenantSettings({ service_charge: { enabled: true, rate_bp: 1500, takeaway_rate_bp: 0 } });
      await t.link.refreshReference();
      const changed = chargedFor(t.screen);
      expect(changed).not.toEqual(before);
      expect(changed).toEqual(w.openTotals);

      await t.stop();
      await t.start();
      expect(chargedFor(t.screen)).toEqual(changed);
    },
    TIMEOUT_MS,
  );
});
