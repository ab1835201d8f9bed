// A push the hub accepted removes the events from the queue; until the pull
// brings them back into the confirmed base they are in neither. A page that
// starts in that moment (a reload while the hub went away right after the
// push) boots from base and queue, and the tapped line is gone from the
// screen although the hub stored it; the later pull brings this device's own
// events into the base without telling the screen, so it never comes back.
import { afterEach, describe, expect, it } from 'vitest';
import { useCore } from '../coreFixture';
import { Rng } from './prng';
import { describeOrders, Terminal } from './terminal';
import { World } from './world';

useCore();

// A hub start loads its own core and the demo restaurant.
const TIMEOUT_MS = 60_000;

let world: World | null = null;
let terminal: Terminal | null = null;

afterEach(async () => {
  await terminal?.shutdown();
  await world?.close();
  terminal = null;
  world = null;
});

async function accepted(): Promise<{ world: World; t: Terminal }> {
  world = await World.start();
  terminal = new Terminal('A', world.url, world.staff.waiter.pin, 0);
  const t = terminal;
  await t.enroll(await world.enrollmentCode());
  await t.start();
  expect(await t.sessionReady()).toBe(true);
  const rng = new Rng(7);
  t.tap(rng, 'open');
  t.tap(rng, 'add');
  await t.link.sync();
  // The line the hub accepts while the pull that follows finds it gone.
  const w = world;
  t.onNextPushAnswer(() => w.setFault('offline'));
  t.tap(rng, 'add');
  await t.link.sync();
  // Accepted, but kept in the queue until a pull brings it into the confirmed base.
  expect(await t.queued()).toBe(1);
  return { world: w, t };
}

describe('events the hub accepted before the page went away', () => {
  it(
    'are still on the screen after a reload',
    async () => {
      const { world: w, t } = await accepted();
      const shown = describeOrders(t.screen);
      await t.stop();
      await t.start();
      expect(describeOrders(t.screen)).toBe(shown);
      await w.heal();
    },
    TIMEOUT_MS,
  );

  it(
    'are on the screen once the hub is back',
    async () => {
      const { world: w, t } = await accepted();
      await t.stop();
      await t.start();
      await w.heal();
      await t.link.sync();
      expect(t.screen).toEqual(w.openOrders);
    },
    TIMEOUT_MS,
  );
});
