// Print jobs over real TCP to virtual printers: created once per id or key,
// documents already on paper never printed again, the spooler's one write per
// job, an unreachable printer, old kitchen tickets, and the live switch of
// the print delivery.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';
import { kitchenIds } from '../src/kitchenIds.mjs';
import { profileOf } from '../src/printJobs.mjs';
import { event, linkedHub, newOrder, startHub, until } from '../testkit/hub.mjs';
import { PRINTER, jobRecord, printClient, receiptSpec, virtualPrinters } from '../testkit/printers.mjs';
import { locationListener } from '../testkit/realtime.mjs';

describe('print jobs', () => {
  let t;
  let device;
  let session;
  let printers;
  let terminal;
  let socket;
  const messages = [];

  const rendered = (spec, printerId) =>
    Buffer.from(
      t.hub.core.call('renderPrint', [spec, profileOf(t.hub.state.sections.printers.find((p) => p.id === printerId))]),
    );
  const receipt = (fields = {}) => ({
    id: randomUUID(),
    printer_id: PRINTER.receipt,
    kind: 'receipt',
    render_spec: receiptSpec(),
    ...fields,
  });
  const round = () => t.hub.spool.round();
  /** A job queued (and tried once) at a printer that refuses connections. */
  const queuedAtDown = async (printerId, fields = {}) => {
    await printers.of(printerId).setBehaviour('refuse');
    const body = receipt({ printer_id: printerId, ...fields });
    await terminal.create(body);
    await round();
    return body;
  };
  /** The printer comes back, and nothing more reaches it. */
  const backPrintsNothing = async (printer) => {
    await printer.setBehaviour('accept');
    const before = printer.jobs.length;
    await round();
    assert.equal(printer.jobs.length, before);
  };
  const updatesOf = (id) => messages.filter((m) => m.type === 'print.job_updated' && m.payload.job_id === id);

  before(async () => {
    ({ t, device, session } = await linkedHub({ printSpoolMs: 0 }));
    printers = await virtualPrinters(t);
    terminal = printClient(t, device, session);
    socket = await locationListener(t.url, device);
    socket.on('event', (m) => messages.push(m));
  });
  after(async () => {
    socket.close();
    await printers.close();
    await t.close();
  });
  beforeEach(async () => {
    // a fresh session: some tests move the clock past a session's life
    session = await t.signIn(device);
    terminal = printClient(t, device, session);
    for (const id of Object.values(PRINTER)) await printers.of(id).setBehaviour('accept');
    await t.admin('POST', '/print/delivery', { print_delivery: 'direct' });
  });

  it('prints a queued job once, with the bytes the core renders for that printer', async () => {
    const body = receipt();
    const created = await terminal.create(body);
    assert.equal(created.status, 200);
    assert.deepEqual(Object.keys(created.body).sort(), [
      'attempts',
      'created_at',
      'error',
      'id',
      'kind',
      'printed_at',
      'printer_id',
      'printer_name',
      'printer_status',
      'status',
    ]);
    assert.equal(created.body.status, 'queued');
    const printer = printers.of(PRINTER.receipt);
    const before = printer.jobs.length;
    await round();
    await round();
    await printer.waitForJobs(before + 1);
    assert.equal(printer.jobs.length, before + 1);
    assert.deepEqual(readFileSync(printer.jobs[before].bin), rendered(body.render_spec, PRINTER.receipt));
    const listed = (await terminal.list()).body.jobs.find((j) => j.id === body.id);
    assert.equal(listed.status, 'done');
    assert.equal(listed.attempts, 1);
    assert.ok(listed.printed_at);
    await until(() => updatesOf(body.id).length === 3);
    assert.deepEqual(
      updatesOf(body.id).map((m) => m.payload.status),
      ['queued', 'printing', 'done'],
    );
  });

  it('answers the same job for the same id and never queues it twice', async () => {
    const body = receipt();
    const printer = printers.of(PRINTER.receipt);
    const before = printer.jobs.length;
    const first = await terminal.create(body);
    await round();
    await printer.waitForJobs(before + 1);
    const again = await terminal.create({ ...body, render_spec: receiptSpec('Boshqa') });
    assert.equal(again.body.id, first.body.id);
    assert.equal(again.body.created_at, first.body.created_at);
    assert.equal(again.body.status, 'done');
    await round();
    assert.equal(t.hub.state.printJobs.filter((j) => j.id === body.id).length, 1);
    assert.equal(jobRecord(t, body.id).attempts, 1);
    assert.equal(printer.jobs.length, before + 1);
  });

  it('refuses a job it cannot print, and a device alone outside "pos" delivery', async () => {
    const cases = [
      [{ kind: 'label' }, 400, 'kind'],
      [{ printer_id: randomUUID() }, 400, 'printer_id'],
      [{ kind: 'prebill' }, 400, 'source_ref'],
      [{ render_spec: 'x' }, 400, 'render_spec'],
      [{ printed_locally: 'yes' }, 400, 'printed_locally'],
    ];
    for (const [fields, status, field] of cases) {
      const res = await terminal.create(receipt(fields));
      assert.equal(res.status, status, JSON.stringify(fields));
      assert.equal(res.body.error.details.field, field);
    }
    const alone = printClient(t, device);
    assert.equal((await alone.create(receipt())).status, 401);
    await t.admin('POST', '/print/delivery', { print_delivery: 'pos' });
    const body = receipt({ printed_locally: true });
    assert.equal((await alone.create(body)).body.status, 'done');
  });

  it('records a document printed locally as done and never prints it', async () => {
    const printer = printers.of(PRINTER.receipt);
    const before = printer.jobs.length;
    const body = receipt({ printed_locally: true, idempotency_key: `kitchen:${randomUUID()}` });
    const res = await terminal.create(body);
    assert.equal(res.body.status, 'done');
    assert.equal(res.body.attempts, 0);
    await round();
    assert.equal(printer.jobs.length, before);
    assert.equal(jobRecord(t, body.id).printed_locally, true);
  });

  it('a second job with a known key is the first one: a waiting copy is then never printed', async () => {
    const key = `kitchen:${randomUUID()}`;
    const first = await queuedAtDown(PRINTER.receipt, { idempotency_key: key });
    assert.equal(jobRecord(t, first.id).status, 'queued');
    const report = await terminal.create(receipt({ idempotency_key: key, printed_locally: true }));
    assert.equal(report.body.id, first.id);
    assert.equal(report.body.status, 'done');
    await backPrintsNothing(printers.of(PRINTER.receipt));
  });

  it('keeps a job queued while its printer is unreachable and prints it when the printer is back', async () => {
    const printer = printers.of(PRINTER.bar);
    const body = await queuedAtDown(PRINTER.bar);
    const waiting = (await terminal.list()).body.jobs.find((j) => j.id === body.id);
    assert.equal(waiting.status, 'queued');
    assert.match(waiting.error, /^printerga ulanib bo'lmadi: /);
    assert.equal(waiting.printer_status, 'offline');
    await round();
    assert.equal(jobRecord(t, body.id).attempts, 2);
    await printer.setBehaviour('accept');
    const before = printer.jobs.length;
    await round();
    await printer.waitForJobs(before + 1);
    const done = (await terminal.list()).body.jobs.find((j) => j.id === body.id);
    assert.equal(done.status, 'done');
    assert.equal(done.printer_status, 'ok');
    assert.deepEqual(readFileSync(printer.jobs[before].bin), rendered(body.render_spec, PRINTER.bar));
  });

  describe("the hub's kitchen tickets", () => {
    const ids = () => kitchenIds((name) => t.hub.core.call('uuidFromName', [name]));
    const send = async (order) => {
      const fire = event('order.fired', 'order', order.orderId, { line_ids: [order.lineId] });
      const res = await t.push(device, session, [...order.events, fire]);
      assert.deepEqual(res.body.rejected, []);
      return { ticketId: ids().kitchenTicketId(fire.id, 'kitchen', null), fire };
    };
    /** The terminal reports a kitchen ticket it printed itself. */
    const reportPrinted = (ticketId) =>
      terminal.create({
        id: ticketId,
        printer_id: PRINTER.kitchen,
        kind: 'kitchen',
        render_spec: receiptSpec(),
        printed_locally: true,
        idempotency_key: `kitchen:${ticketId}`,
      });

    it('are print jobs named as the terminal names them, printed on the station printer', async () => {
      const printer = printers.of(PRINTER.kitchen);
      const before = printer.jobs.length;
      const order = newOrder({ number: 'T05-000101' });
      const { ticketId } = await send(order);
      const job = jobRecord(t, ticketId);
      assert.equal(job.kind, 'kitchen');
      assert.equal(job.idempotency_key, `kitchen:${ticketId}`);
      assert.equal(job.source_ref, order.orderId);
      assert.equal(job.order_number, 'T05-000101');
      await round();
      await printer.waitForJobs(before + 1);
      assert.equal(jobRecord(t, ticketId).status, 'done');
    });

    it('a ticket the terminal printed and reported first is not printed by the hub', async () => {
      const printer = printers.of(PRINTER.kitchen);
      const before = printer.jobs.length;
      const order = newOrder();
      const fire = event('order.fired', 'order', order.orderId, { line_ids: [order.lineId] });
      const ticketId = ids().kitchenTicketId(fire.id, 'kitchen', 1);
      assert.equal((await reportPrinted(ticketId)).body.status, 'done');
      await t.push(device, session, [...order.events, fire]);
      assert.equal(t.hub.state.printJobs.filter((j) => j.id === ticketId).length, 1);
      await round();
      assert.equal(printer.jobs.length, before);
    });

    it('a ticket reported as printed locally while the hub waits for the printer is never printed', async () => {
      const printer = printers.of(PRINTER.kitchen);
      await printer.setBehaviour('refuse');
      const { ticketId } = await send(newOrder());
      await round();
      assert.equal(jobRecord(t, ticketId).status, 'queued');
      await reportPrinted(ticketId);
      await backPrintsNothing(printer);
      assert.equal(jobRecord(t, ticketId).status, 'done');
    });

    it('older than 30 minutes fail as expired and the location hears of it', async () => {
      const printer = printers.of(PRINTER.kitchen);
      await printer.setBehaviour('refuse');
      const order = newOrder({ number: 'T07-000102' });
      const { ticketId } = await send(order);
      await round();
      t.clock.now += 29 * 60_000;
      await round();
      assert.equal(jobRecord(t, ticketId).status, 'queued');
      t.clock.now += 2 * 60_000;
      await round();
      const job = jobRecord(t, ticketId);
      assert.equal(job.status, 'failed');
      assert.match(job.error, /^expired/);
      await until(() => updatesOf(ticketId).some((m) => m.payload.status === 'failed'));
      const failed = updatesOf(ticketId).find((m) => m.payload.status === 'failed');
      assert.deepEqual(failed.payload, {
        job_id: ticketId,
        status: 'failed',
        kind: 'kitchen',
        source_ref: order.orderId,
        table: null,
        order_number: 'T07-000102',
        error: job.error,
      });
      await backPrintsNothing(printer);
    });
  });

  it('retries, reroutes and cancels as staff ask', async () => {
    const body = await queuedAtDown(PRINTER.bar);
    assert.equal((await terminal.act(body.id, 'retry')).body.status, 'queued');
    const receiptPrinter = printers.of(PRINTER.receipt);
    const before = receiptPrinter.jobs.length;
    const moved = await terminal.act(body.id, 'reroute', { printer_id: PRINTER.receipt });
    assert.equal(moved.body.printer_id, PRINTER.receipt);
    assert.equal(moved.body.attempts, 0);
    await round();
    await receiptPrinter.waitForJobs(before + 1);
    assert.equal(jobRecord(t, body.id).status, 'done');
    assert.equal((await terminal.act(body.id, 'cancel')).status, 409);

    const skipped = await queuedAtDown(PRINTER.bar);
    assert.equal((await terminal.act(skipped.id, 'cancel')).body.status, 'cancelled');
    await backPrintsNothing(printers.of(PRINTER.bar)); // a cancelled job never prints
    assert.equal((await terminal.act(skipped.id, 'reroute', { printer_id: randomUUID() })).status, 400);
    assert.equal((await terminal.act(randomUUID(), 'retry')).status, 404);
  });

  it('switches the print delivery live: terminals hear of it, the snapshot carries it, and in "pos" the hub does not write', async () => {
    const res = await t.admin('POST', '/print/delivery', { print_delivery: 'pos' });
    assert.equal(res.status, 200);
    await until(() => messages.some((m) => m.type === 'print.delivery_changed' && m.payload.print_delivery === 'pos'));
    const snapshot = await t.request('GET', '/sync/snapshot?scope=pos', { auth: t.deviceAuth(device) });
    assert.equal(snapshot.body.tenant.settings.print_delivery, 'pos');
    assert.equal(snapshot.body.location.print_delivery, 'pos');
    const printer = printers.of(PRINTER.receipt);
    const before = printer.jobs.length;
    const body = receipt();
    await terminal.create(body);
    await round();
    assert.equal(jobRecord(t, body.id).status, 'queued');
    assert.equal(printer.jobs.length, before);
    assert.equal((await t.admin('POST', '/print/delivery', { print_delivery: 'fax' })).status, 400);
    await t.admin('POST', '/print/delivery', { print_delivery: 'direct' });
    await round();
    await printer.waitForJobs(before + 1);
    assert.equal(jobRecord(t, body.id).status, 'done');
  });
});

describe('print jobs across a restart', () => {
  it('keeps queued jobs, and a write the hub was doing when it stopped ends uncertain', async () => {
    const stateFile = join(mkdtempSync(join(tmpdir(), 'hub-print-state-')), 'state.json');
    const { t, device, session } = await linkedHub({ stateFile, printSpoolMs: 0 });
    const terminal = printClient(t, device, session);
    const job = (id) => ({ id, printer_id: PRINTER.bar, kind: 'receipt', render_spec: receiptSpec() });
    const [waiting, writing] = [randomUUID(), randomUUID()];
    await terminal.create(job(waiting));
    await terminal.create(job(writing));
    jobRecord(t, writing).status = 'printing'; // the hub stops in the middle of the write
    await t.close();
    const again = await startHub({ stateFile, printSpoolMs: 0 });
    try {
      assert.equal(jobRecord(again, waiting).status, 'queued');
      assert.equal(jobRecord(again, writing).status, 'failed');
      assert.equal(jobRecord(again, writing).uncertain, true);
    } finally {
      await again.close();
    }
  });
});
