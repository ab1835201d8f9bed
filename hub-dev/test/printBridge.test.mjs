// Jobs the hub could not deliver, printed from a terminal: the relay status,
// the undelivered list, the atomic claim, the local result of each phase, and
// the print bridge's list with its roles and permission.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { profileOf } from '../src/printJobs.mjs';
import { STAFF, startHub } from '../testkit/hub.mjs';
import { PRINTER, jobRecord, printClient, receiptSpec, virtualPrinters } from '../testkit/printers.mjs';

describe('undelivered jobs and the print bridge', () => {
  let t;
  let printers;
  let one;
  let two;
  let cashier;
  let manager;
  let waiter;

  const round = () => t.hub.spool.round();
  const delivery = (mode) => t.admin('POST', '/print/delivery', { print_delivery: mode });
  const bridge = (device, allowed = true) => t.admin('POST', `/devices/${device.device_id}/print-bridge`, { allowed });
  /** A queued receipt for the bar printer, made by the cashier. */
  const queued = async (fields = {}) => {
    const body = { id: randomUUID(), printer_id: PRINTER.bar, kind: 'receipt', render_spec: receiptSpec(), ...fields };
    const res = await cashier.create(body);
    assert.equal(res.status, 200);
    return body;
  };

  before(async () => {
    t = await startHub({ printSpoolMs: 0 });
    printers = await virtualPrinters(t);
    one = await t.enroll();
    two = await t.enroll({ name: 'POS · bar' });
  });
  after(async () => {
    await printers.close();
    await t.close();
  });
  beforeEach(async () => {
    cashier = printClient(t, one, await t.signIn(one, STAFF.cashier.pin));
    manager = printClient(t, two, await t.signIn(two, STAFF.manager.pin));
    waiter = printClient(t, two, await t.signIn(two, STAFF.waiter.pin));
    await printers.of(PRINTER.bar).setBehaviour('refuse');
    await delivery('direct');
  });

  it('lists jobs the hub could not deliver, to staff who may close the shift, without bytes', async () => {
    const body = await queued();
    await round();
    assert.equal((await waiter.stuck()).status, 403);
    const res = await manager.stuck();
    assert.equal(res.status, 200);
    const job = res.body.jobs.find((j) => j.id === body.id);
    const bar = printers.of(PRINTER.bar);
    assert.deepEqual(
      { ...job, error: job.error.slice(0, 26) },
      {
        id: body.id,
        kind: 'receipt',
        printer: { id: PRINTER.bar, name: 'Bar', address: `127.0.0.1:${bar.port}` },
        attempts: 1,
        error: "printerga ulanib bo'lmadi:",
        created_at: job.created_at,
        age_sec: 0,
        table: null,
        order_number: null,
        source_ref: null,
        host: '127.0.0.1',
        port: bar.port,
        bytes_b64: '',
      },
    );
    const status = (await cashier.relay()).body;
    assert.equal(status.print_delivery, 'direct');
    assert.ok(status.stuck >= 1);
    assert.ok(status.queued >= 1);
    assert.equal(status.leased, 0);
    await cashier.act(body.id, 'cancel');
  });

  it('claims atomically: of two claims at once one wins and the other is told who has it', async () => {
    const body = await queued();
    const answers = await Promise.all([cashier.claim(body.id), manager.claim(body.id)]);
    const won = answers.filter((a) => a.status === 200);
    const lost = answers.filter((a) => a.status === 409);
    assert.equal(won.length, 1);
    assert.equal(lost.length, 1);
    assert.equal(lost[0].body.error.code, 'CLAIMED_BY_OTHER');
    const printer = t.hub.state.sections.printers.find((p) => p.id === PRINTER.bar);
    const bytes = Buffer.from(t.hub.core.call('renderPrint', [body.render_spec, profileOf(printer)]));
    assert.equal(won[0].body.claimed, true);
    assert.deepEqual(Buffer.from(won[0].body.job.bytes_b64, 'base64'), bytes);
    assert.equal(won[0].body.job.port, printers.of(PRINTER.bar).port);
    const winner = won[0] === answers[0] ? cashier : manager;
    const again = await winner.claim(body.id);
    assert.equal(again.body.already, true);
    // a claimed job is never printed by the hub
    await printers.of(PRINTER.bar).setBehaviour('accept');
    const before = printers.of(PRINTER.bar).jobs.length;
    await round();
    assert.equal(printers.of(PRINTER.bar).jobs.length, before);
    assert.equal(jobRecord(t, body.id).status, 'printing');
  });

  it('refuses a claim on a job someone else has, with the reason', async () => {
    const done = await queued({ printed_locally: true });
    const cancelled = await queued();
    await cashier.act(cancelled.id, 'cancel');
    const writing = await queued();
    // the hub's own write held open until the claim has been answered
    /** @type {(value?: unknown) => void} */
    let release = () => {};
    const write = t.hub.spool.write;
    t.hub.spool.write = async (...args) => {
      await new Promise((resolve) => (release = resolve));
      return write(...args);
    };
    await printers.of(PRINTER.bar).setBehaviour('accept');
    const spooling = round();
    try {
      /** @type {[{id: string}, string][]} */
      const cases = [
        [done, 'ALREADY_PRINTED'],
        [cancelled, 'NOT_CLAIMABLE'],
        [writing, 'RELAY_PRINTING'],
      ];
      for (const [job, code] of cases) {
        const res = await cashier.claim(job.id);
        assert.equal(res.status, 409, code);
        assert.equal(res.body.error.code, code);
      }
    } finally {
      t.hub.spool.write = write;
      release();
      await spooling;
    }
    assert.equal(jobRecord(t, writing.id).status, 'done');
  });

  it('takes the local result: printed, not reached (queued again), or broken off (never again)', async () => {
    const cases = [
      [{ ok: true }, 'done', false],
      [{ ok: false, phase: 'connect', error: "printerga ulanib bo'lmadi: refused" }, 'queued', true],
      [{ ok: false, phase: 'write', error: "printerga yozib bo'lmadi: reset" }, 'failed', false],
    ];
    for (const [result, status, claimableAgain] of cases) {
      const body = await queued();
      assert.equal((await cashier.claim(body.id)).status, 200);
      assert.equal((await manager.result(body.id, result)).status, 409, 'only the claimer reports');
      const res = await cashier.result(body.id, result);
      assert.equal(res.status, 200);
      assert.equal(res.body.status, status);
      assert.equal((await manager.claim(body.id)).status === 200, claimableAgain, JSON.stringify(result));
      if (claimableAgain) await manager.result(body.id, { ok: true });
    }
    // a document that may be partly on paper is not printed by the hub either
    const broken = await queued();
    await cashier.claim(broken.id);
    await cashier.result(broken.id, { ok: false, phase: 'write', error: 'x'.repeat(300) });
    assert.equal(jobRecord(t, broken.id).error.length, 200);
    await printers.of(PRINTER.bar).setBehaviour('accept');
    const before = printers.of(PRINTER.bar).jobs.length;
    await round();
    assert.equal(printers.of(PRINTER.bar).jobs.length, before);
    assert.equal(jobRecord(t, broken.id).status, 'failed');
    assert.equal((await cashier.result(broken.id, { ok: false, phase: 'later' })).status, 409);
  });

  it('a claim whose result never comes leaves the job uncertain after 5 minutes', async () => {
    const body = await queued();
    await cashier.claim(body.id);
    t.clock.now += 5 * 60_000;
    await round();
    const job = jobRecord(t, body.id);
    assert.equal(job.status, 'failed');
    assert.equal(job.uncertain, true);
  });

  it('gives the bridge list only to devices allowed to be the bridge, and jobs only in "pos" delivery', async () => {
    const device = printClient(t, one);
    assert.equal((await device.pending()).status, 403);
    assert.equal((await device.claim(randomUUID())).status, 403);
    await bridge(one);
    await queued();
    const direct = await device.pending();
    assert.equal(direct.status, 200);
    assert.deepEqual(direct.body, { role: 'primary', delivery: 'direct', primary_online: true, jobs: [] });
    await delivery('pos');
    const fresh = await queued();
    const young = (await device.pending()).body.jobs.map((j) => j.id);
    assert.ok(!young.includes(fresh.id), 'the primary waits 3 s, so a terminal that prints first is not doubled');
    t.clock.now += 3_000;
    const pending = (await device.pending()).body;
    const listed = pending.jobs.find((j) => j.id === fresh.id);
    assert.equal(listed.bytes_b64, '');
    assert.equal(listed.host, '127.0.0.1');
    const status = (await cashier.relay()).body;
    assert.equal(status.print_delivery, 'pos');
    assert.equal(status.bridge_online, true);
    // the bridge claims with its device token and reports
    assert.equal((await device.claim(fresh.id)).status, 200);
    assert.equal((await device.result(fresh.id, { ok: true })).body.status, 'done');
    await bridge(one, false);
    assert.equal((await device.pending()).status, 403);
  });

  it('a backup bridge takes jobs only when the primary has been silent for 30 s, and only older than 20 s', async () => {
    await delivery('pos');
    await bridge(one);
    await bridge(two);
    const primary = printClient(t, one);
    const backup = printClient(t, two);
    assert.equal((await primary.pending()).body.role, 'primary');
    const body = await queued();
    t.clock.now += 21_000;
    const heard = (await backup.pending()).body;
    assert.equal(heard.role, 'backup');
    assert.equal(heard.primary_online, true);
    assert.deepEqual(heard.jobs, []);
    t.clock.now += 30_000;
    const alone = (await backup.pending()).body;
    assert.equal(alone.primary_online, false);
    assert.ok(alone.jobs.some((j) => j.id === body.id));
    const later = await queued();
    t.clock.now += 10_000;
    assert.ok(!(await backup.pending()).body.jobs.some((j) => j.id === later.id));
    await bridge(one, false);
    await bridge(two, false);
  });
});
