// The page booting from the encrypted store in the real window: a linked
// device whose hub does not answer shows its menu, hall and open orders from
// the store alone, an event pushed right before a reload survives it, and the
// file on disk is encrypted.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startDriver } from './driver.mjs';
import { assertStored, UNREACHABLE_LINK } from './storeData.mjs';
import { waitFor } from './wait.mjs';

const order = (id, type, payload) => ({
  id,
  type,
  aggregate_type: 'order',
  aggregate_id: 'o-gui',
  occurred_at: '2026-12-13T09:00:00.000Z',
  payload,
  idempotency_key: id,
});

describe('the page booting from the encrypted store', () => {
  let driver;
  let window;
  // The boot measure of the page load that found `queued` events in the store.
  const bootWith = async (queued) => {
    const { detail } = await waitFor(async () => {
      const measure = await window.bootMeasure();
      return measure?.detail.queued === queued && measure;
    }, `a boot with ${queued} queued events`);
    return detail;
  };

  before(async () => {
    driver = await startDriver();
    window = await driver.openWindow();
    assertStored(
      await window.bridge([
        [
          'db_save_menu',
          {
            menu: {
              categories: [{ id: 'k1', name: { uz: 'Taomlar' }, sortOrder: 1 }],
              items: [{ id: 'osh', categoryId: 'k1', name: { uz: 'Osh' }, price: 4500000 }],
              modifierGroups: [],
            },
          },
        ],
        [
          'db_save_floor',
          {
            areas: [
              { id: 'a2', name: { uz: 'Terrasa' }, sortOrder: 2 },
              { id: 'a1', name: { uz: 'Zal' }, sortOrder: 1 },
            ],
            tables: [{ id: 't1', label: '1', areaId: 'a1', joinable: true }],
          },
        ],
        [
          'db_enqueue_events',
          {
            events: [
              order('e-gui-1', 'order.created', {
                check_id: 'c-gui',
                guest_count: 2,
                server_id: 'w1',
                table_ids: ['t1'],
              }),
            ],
          },
        ],
        ...UNREACHABLE_LINK,
      ]),
    );
  });
  after(async () => {
    await window?.close();
    await driver?.stop();
  });

  it('boots from the store alone with the queued order', async () => {
    await window.load();
    const booted = await bootWith(1);
    assert.equal(booted.items, 1);
    assert.equal(booted.cold, false);
    assert.ok(booted.orders.includes('o-gui'), `orders ${JSON.stringify(booted.orders)}`);
  });

  it("reads the host's version", async () => {
    const version = execFileSync(driver.program, ['--version'], { encoding: 'utf8' }).trim();
    assert.equal(await window.execute('return window.__kavrolPlatform.appVersion'), version);
  });

  it('keeps an event pushed just before a reload', async () => {
    // The event is still in the batch window: it is written on the way out.
    await window.execute(
      'window.__kavrolQueue.push(arguments[0]); setTimeout(() => location.reload(), 0); return true',
      [order('e-gui-2', 'order.note_changed', { note: 'tezroq' })],
    );
    assert.equal((await bootWith(2)).queued, 2);
  });

  it('keeps the store encrypted in the profile', () => {
    const db = readFileSync(join(driver.dataDir, 'kavrol_pos.db'));
    assert.doesNotMatch(db.subarray(0, 16).toString('latin1'), /^SQLite format 3/);
    // Neither the file nor its write-ahead log shows what was stored.
    for (const file of readdirSync(driver.dataDir).filter((f) => f.startsWith('kavrol_pos.db'))) {
      assert.ok(
        !readFileSync(join(driver.dataDir, file)).includes('Taomlar'),
        `${file} holds a stored text in the clear`,
      );
    }
  });

  it('saves a screenshot of the window in the build folder', async () => {
    const png = await window.screenshot();
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    assert.ok(png.readUInt32BE(16) > 0 && png.readUInt32BE(20) > 0, 'width and height');
    writeFileSync(join(dirname(driver.program), 'kavrol-pos-window.png'), png);
  });
});
