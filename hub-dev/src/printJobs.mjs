// Print jobs: every document the restaurant puts on paper, whoever writes it
// — the hub's spooler (also standing in for the office print relay), a cash
// terminal acting as print bridge, or a cashier printing an undelivered job
// from the tablet. A job is known by its id and, when it has one, by its
// idempotency key: a document reported as already on paper is recorded and
// never printed again, and a kitchen ticket the hub planned itself carries
// the same id and key a terminal gives it, so either side recognises the
// other's copy. Every status change goes out as `print.job_updated`.
import { HubError, invalid, notFound } from './errors.mjs';
import { touch } from './reference.mjs';
import { splitAddress } from './printerSocket.mjs';

export const PRINT_KINDS = ['kitchen', 'receipt', 'report', 'prebill'];
export const DELIVERIES = ['relay', 'direct', 'pos'];
export const PRINTER_STATES = ['ok', 'paper_low', 'paper_out', 'offline'];

// A kitchen ticket that could not reach its printer for this long is dropped
// instead of printing late (the guest may have left).
export const KITCHEN_MAX_AGE_MS = 30 * 60_000;
// A queued job counts as undelivered after this long, or at once after a failed try.
export const STUCK_AFTER_MS = 30_000;
// A claim whose result never came: the document may be on paper or not.
export const CLAIM_LEASE_MS = 5 * 60_000;
// The print bridge's roles: the primary takes jobs older than 3 s; a backup
// takes jobs older than 20 s once the primary has been silent for 30 s.
export const PRIMARY_AFTER_MS = 3_000;
export const BACKUP_AFTER_MS = 20_000;
export const BRIDGE_SILENT_MS = 30_000;
export const FAILED_RECENT_MS = 30 * 60_000;
// Finished jobs kept for the lists and for recognising repeated reports.
const KEEP_FINISHED = 500;

const FINISHED = new Set(['done', 'failed', 'cancelled']);
const ERROR_MAX = 200;

export const conflict = (code, message) => new HubError(409, code, message);

/**
 * The printer as the renderers see it: width (80 when absent), code page
 * (CP866 when the member is absent, PC437 when it is null), render mode
 * (text when absent). The hub never asks for the printer's own QR codes.
 */
export function profileOf(printer) {
  return {
    width_mm: printer.width_mm ?? 80,
    codepage: 'codepage' in printer ? (printer.codepage ?? null) : 'cp866',
    render_mode: printer.render_mode ?? null,
  };
}

const iso = (ms) => new Date(ms).toISOString();
const cut = (text) => (typeof text === 'string' ? text.slice(0, ERROR_MAX) : null);
const optionalText = (body, name) => {
  const value = body[name];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string' || value === '') throw invalid(`${name} matn boʻlishi kerak`, { field: name });
  return value;
};

export class PrintDesk {
  /**
   * @param {any} hub the hub (state, book, core, realtime, now, changed)
   */
  constructor(hub) {
    this.hub = hub;
    // The spooler to wake when a job is queued (set by the spooler).
    this.wake = () => {};
    // Bridge devices' last poll (device id → ms); the poll is the heartbeat.
    this.bridgeSeen = new Map();
    // Whether the office print relay answers; hub-dev's spooler plays it.
    this.relayOnline = true;
    this.relayChangedAt = hub.now();
    // A write the hub was doing when it stopped may be on paper: never again by itself.
    for (const job of this.jobs)
      if (job.status === 'printing' && !job.claim)
        this.fail(job, 'HUB toʻxtadi: hujjat chiqqan-chiqmagani nomaʼlum', { uncertain: true });
  }

  get jobs() {
    return this.hub.state.printJobs;
  }

  delivery() {
    const { state } = this.hub;
    const setting = state.sections.tenant?.settings?.print_delivery ?? state.location?.print_delivery;
    return DELIVERIES.includes(setting) ? setting : 'direct';
  }

  /** Whether the hub writes to the printers itself now (directly, or as the relay). */
  hubWrites() {
    const delivery = this.delivery();
    return delivery === 'direct' || (delivery === 'relay' && this.relayOnline);
  }

  printerOf(id) {
    return (this.hub.state.sections.printers ?? []).find((p) => p.id === id) ?? null;
  }

  /** A job as the terminal sees it. */
  view(job) {
    const printer = this.printerOf(job.printer_id);
    return {
      id: job.id,
      printer_id: job.printer_id,
      kind: job.kind,
      status: job.status,
      attempts: job.attempts,
      error: job.error,
      created_at: job.created_at,
      printed_at: job.printed_at,
      ...(printer?.status ? { printer_status: printer.status } : {}),
      ...(printer ? { printer_name: printer.name } : {}),
    };
  }

  find(id) {
    const job = this.jobs.find((j) => j.id === id);
    if (!job) throw notFound('chop etish vazifasi topilmadi');
    return job;
  }

  // Where an order stands, for the people reading about a failed job.
  placeOf(ref) {
    const { book, state } = this.hub;
    const order =
      (ref && book.orders[ref]) ||
      (ref && Object.values(book.orders).find((o) => o.checks?.some((c) => c.checkId === ref)));
    if (!order) return { order_id: null, table: null, order_number: null };
    const table = (state.sections.tables ?? []).find((t) => t.id === order.tableIds?.[0]);
    return {
      order_id: order.orderId,
      table: table ? String(table.number ?? table.id) : null,
      order_number: order.orderNumber ?? null,
    };
  }

  /** Stores a job and tells the location; queued jobs wake the spooler. */
  add(job) {
    this.jobs.push(job);
    this.trim();
    this.updated(job);
    if (job.status === 'queued') this.wake();
    return job;
  }

  trim() {
    const finished = this.jobs.filter((j) => FINISHED.has(j.status));
    if (finished.length <= KEEP_FINISHED) return;
    const drop = new Set(finished.slice(0, finished.length - KEEP_FINISHED));
    this.hub.state.printJobs = this.jobs.filter((j) => !drop.has(j));
  }

  /** Sends the job's new state to the location and keeps it. */
  updated(job) {
    this.hub.realtime?.send(`location:${this.hub.state.location.id}`, 'print.job_updated', null, {
      job_id: job.id,
      status: job.status,
      kind: job.kind,
      source_ref: job.source_ref,
      table: job.table,
      order_number: job.order_number,
      error: job.error,
    });
    this.hub.changed();
  }

  setStatus(job, status, fields = {}) {
    Object.assign(job, fields, { status });
    this.updated(job);
  }

  /**
   * POST /print-jobs: a new job, or the job already known by this id or key.
   * A document reported as printed locally is recorded as done; when the hub
   * still held its own copy waiting, that copy is never printed.
   */
  create(caller, body) {
    const id = optionalText(body, 'id');
    if (!id || id.length > 64) throw invalid('id kerak', { field: 'id' });
    const printerId = optionalText(body, 'printer_id');
    const printer = printerId && this.printerOf(printerId);
    if (!printer) throw invalid('printer_id notoʻgʻri', { field: 'printer_id' });
    if (!PRINT_KINDS.includes(body.kind)) throw invalid('kind notoʻgʻri', { field: 'kind' });
    const spec = body.render_spec;
    if (!spec || typeof spec !== 'object' || Array.isArray(spec))
      throw invalid('render_spec kerak', { field: 'render_spec' });
    if (body.printed_locally !== undefined && typeof body.printed_locally !== 'boolean')
      throw invalid('printed_locally true yoki false boʻlishi kerak', { field: 'printed_locally' });
    const sourceRef = optionalText(body, 'source_ref');
    if (body.kind === 'prebill' && !sourceRef) throw invalid('hisob uchun source_ref kerak', { field: 'source_ref' });
    const key = optionalText(body, 'idempotency_key');
    const stationId = optionalText(body, 'station_id');
    const printedLocally = body.printed_locally === true;

    const known = this.jobs.find((j) => j.id === id) ?? (key ? this.jobs.find((j) => j.idempotency_key === key) : null);
    if (known) {
      if (printedLocally) this.printedElsewhere(known);
      return known;
    }
    if (!printedLocally) this.render(spec, printer); // a document the renderers refuse is refused now
    const now = this.hub.now();
    return this.add({
      id,
      printer_id: printer.id,
      kind: body.kind,
      status: printedLocally ? 'done' : 'queued',
      attempts: 0,
      error: null,
      created_at: iso(now),
      printed_at: printedLocally ? iso(now) : null,
      render_spec: spec,
      source_ref: sourceRef,
      idempotency_key: key,
      station_id: stationId,
      printed_locally: printedLocally,
      device_id: caller.device.id,
      claim: null,
      uncertain: false,
      ...this.placeOf(sourceRef),
    });
  }

  // The document is on paper already (printed by a terminal): a copy still
  // waiting here is never printed.
  printedElsewhere(job) {
    if (job.status !== 'queued' && job.status !== 'failed') return;
    if (job.claim) return; // someone is writing it right now
    this.setStatus(job, 'done', { printed_at: iso(this.hub.now()), printed_locally: true, error: null });
  }

  /** The hub's own kitchen, pass and cancellation tickets become jobs. */
  ticketsPlanned(tickets) {
    for (const t of tickets) {
      if (this.jobs.some((j) => j.id === t.ticket_id || j.idempotency_key === t.key)) continue;
      const place = this.placeOf(t.order_id);
      this.add({
        id: t.ticket_id,
        printer_id: t.printer_id,
        kind: 'kitchen',
        status: 'queued',
        attempts: 0,
        error: null,
        created_at: t.created_at,
        printed_at: null,
        render_spec: t.spec,
        source_ref: t.order_id,
        idempotency_key: t.key,
        station_id: t.station_id,
        printed_locally: false,
        device_id: null,
        claim: null,
        uncertain: false,
        ...place,
      });
    }
  }

  /** POST /print-jobs/{id}/retry|reroute|cancel */
  act(id, action, body) {
    const job = this.find(id);
    if (action === 'cancel') {
      if (job.status === 'cancelled') return job;
      if (job.status !== 'queued' && job.status !== 'failed')
        throw conflict('NOT_CANCELLABLE', 'bu vazifani bekor qilib boʻlmaydi');
      this.setStatus(job, 'cancelled');
      return job;
    }
    if (action === 'retry') {
      if (job.status === 'queued') return job;
      if (job.status !== 'failed') throw conflict('NOT_RETRYABLE', 'faqat chiqmagan vazifa qayta yuboriladi');
    } else {
      const printerId = optionalText(body, 'printer_id');
      const printer = printerId && this.printerOf(printerId);
      if (!printer) throw invalid('printer_id notoʻgʻri', { field: 'printer_id' });
      if (job.status !== 'queued' && job.status !== 'failed')
        throw conflict('NOT_REROUTABLE', 'bu vazifani boshqa printerga yuborib boʻlmaydi');
      job.printer_id = printer.id;
    }
    this.setStatus(job, 'queued', { attempts: 0, error: null, uncertain: false, claim: null });
    this.wake();
    return job;
  }

  /** The printer bytes of a job, rendered now for its printer. */
  render(spec, printer) {
    try {
      return Uint8Array.from(this.hub.core.call('renderPrint', [spec, profileOf(printer)]));
    } catch (error) {
      if (error?.name !== 'CoreError') throw error;
      throw invalid(`hujjatni chop etib boʻlmaydi: ${error.message}`, { field: 'render_spec' });
    }
  }

  /** A job as an undelivered job, with its bytes when asked. */
  stuckView(job, withBytes) {
    const printer = this.printerOf(job.printer_id);
    const target = splitAddress(printer?.address);
    return {
      id: job.id,
      kind: job.kind,
      printer: { id: job.printer_id, name: printer?.name ?? job.printer_id, address: printer?.address ?? null },
      attempts: job.attempts,
      error: job.error,
      created_at: job.created_at,
      age_sec: Math.max(0, Math.floor((this.hub.now() - Date.parse(job.created_at)) / 1000)),
      table: job.table,
      order_number: job.order_number,
      source_ref: job.source_ref,
      host: target?.host ?? null,
      port: target?.port ?? null,
      bytes_b64: withBytes && printer ? Buffer.from(this.render(job.render_spec, printer)).toString('base64') : '',
    };
  }

  waiting(job) {
    return job.status === 'queued' && !job.claim;
  }

  /** Jobs nobody managed to deliver: a failed try, or a long wait. */
  stuckJobs() {
    const now = this.hub.now();
    return this.jobs.filter(
      (j) => this.waiting(j) && (j.error !== null || now - Date.parse(j.created_at) >= STUCK_AFTER_MS),
    );
  }

  bridgeOnline() {
    const delivery = this.delivery();
    if (delivery === 'relay') return this.relayOnline;
    if (delivery === 'pos')
      return this.bridgeSeenAt() !== null && this.hub.now() - this.bridgeSeenAt() < BRIDGE_SILENT_MS;
    return false;
  }

  bridgeSeenAt() {
    if (this.delivery() === 'relay') return this.relayOnline ? this.hub.now() : this.relayChangedAt;
    const seen = [...this.bridgeSeen.values()];
    return seen.length ? Math.max(...seen) : null;
  }

  /** GET /print/relay/status */
  relayStatus() {
    const now = this.hub.now();
    const seenAt = this.bridgeSeenAt();
    return {
      print_delivery: this.delivery(),
      bridge_online: this.bridgeOnline(),
      bridge_seen_at: seenAt === null ? null : iso(seenAt),
      queued: this.jobs.filter((j) => this.waiting(j)).length,
      leased: this.jobs.filter((j) => j.status === 'printing').length,
      failed_recent: this.jobs.filter(
        (j) => j.status === 'failed' && now - Date.parse(j.failed_at ?? j.created_at) < FAILED_RECENT_MS,
      ).length,
      stuck: this.stuckJobs().length,
    };
  }

  /** GET /print-jobs/stuck */
  stuck() {
    return { bridge_online: this.bridgeOnline(), jobs: this.stuckJobs().map((j) => this.stuckView(j, false)) };
  }

  /**
   * POST /print-jobs/{id}/claim-local: the caller's device takes the job to
   * write it itself. Once claimed, neither the hub nor anyone else prints it.
   */
  claim(id, deviceId) {
    const job = this.find(id);
    if (job.claim) {
      if (job.claim.by !== deviceId) throw conflict('CLAIMED_BY_OTHER', 'vazifani boshqa qurilma oldi');
      return { claimed: true, already: true, job: this.stuckView(job, true) };
    }
    if (job.status === 'done') throw conflict('ALREADY_PRINTED', 'hujjat allaqachon chiqqan');
    if (job.status === 'printing') throw conflict('RELAY_PRINTING', 'hujjatni hozir HUB chop etmoqda');
    if (job.status !== 'queued') throw conflict('NOT_CLAIMABLE', 'bu vazifani olib boʻlmaydi');
    const printer = this.printerOf(job.printer_id);
    const answer = { claimed: true, job: this.stuckView(job, Boolean(printer)) };
    this.setStatus(job, 'printing', { claim: { by: deviceId, at: this.hub.now() } });
    return answer;
  }

  /** POST /print-jobs/{id}/local-result: what the claimer's write did. */
  localResult(id, deviceId, body) {
    const job = this.find(id);
    if (!body || typeof body !== 'object' || typeof body.ok !== 'boolean')
      throw invalid('ok true yoki false boʻlishi kerak', { field: 'ok' });
    if (!job.claim || job.claim.by !== deviceId) {
      if (job.status === 'done' && body.ok && job.printed_by === deviceId) return this.view(job); // sent twice
      throw conflict('NOT_CLAIMED', 'vazifa bu qurilmaga berilmagan');
    }
    const now = this.hub.now();
    if (body.ok) {
      this.setStatus(job, 'done', { claim: null, printed_at: iso(now), error: null, printed_by: deviceId });
      return this.view(job);
    }
    if (body.phase !== 'connect' && body.phase !== 'write')
      throw invalid('phase "connect" yoki "write" boʻlishi kerak', { field: 'phase' });
    const error = cut(body.error) ?? 'printerga ulanib boʻlmadi';
    if (body.phase === 'connect') this.setStatus(job, 'queued', { claim: null, attempts: job.attempts + 1, error });
    else this.fail(job, error, { uncertain: true, attempts: job.attempts + 1 });
    return this.view(job);
  }

  fail(job, error, fields = {}) {
    this.setStatus(job, 'failed', { claim: null, error: cut(error), failed_at: iso(this.hub.now()), ...fields });
  }

  /**
   * GET /print-jobs/pending: the bridge's poll and heartbeat. In "pos"
   * delivery the primary bridge takes jobs older than 3 s; a backup takes
   * jobs older than 20 s once the primary has been silent for 30 s.
   */
  pending(device) {
    const now = this.hub.now();
    this.bridgeSeen.set(device.id, now);
    const bridges = this.hub.state.devices
      .filter((d) => d.printBridge && !d.revokedAt)
      .sort((a, b) => a.printBridgeOrder - b.printBridgeOrder);
    const primary = bridges[0];
    const role = primary?.id === device.id ? 'primary' : 'backup';
    const primarySeen = primary ? this.bridgeSeen.get(primary.id) : undefined;
    const primaryOnline = primarySeen !== undefined && now - primarySeen < BRIDGE_SILENT_MS;
    const delivery = this.delivery();
    let after = null;
    if (delivery === 'pos') after = role === 'primary' ? PRIMARY_AFTER_MS : primaryOnline ? null : BACKUP_AFTER_MS;
    const jobs =
      after === null ? [] : this.jobs.filter((j) => this.waiting(j) && now - Date.parse(j.created_at) >= after);
    return { role, delivery, primary_online: primaryOnline, jobs: jobs.map((j) => this.stuckView(j, false)) };
  }

  /** Claims whose result never came: the document may be on paper, so never again by itself. */
  expireClaims() {
    const now = this.hub.now();
    for (const job of this.jobs) {
      if (job.claim && now - job.claim.at >= CLAIM_LEASE_MS)
        this.fail(job, 'natija kelmadi: hujjat chiqqan-chiqmagani nomaʼlum', { uncertain: true });
    }
  }

  /** The printer's state as the hub sees it (also changed by the spooler). */
  setPrinterStatus(printerId, status) {
    const printer = this.printerOf(printerId);
    if (!printer) throw notFound('printer topilmadi');
    if (!PRINTER_STATES.includes(status)) throw invalid(`status: ${PRINTER_STATES.join(', ')}`, { field: 'status' });
    if (printer.status === status) return printer;
    printer.status = status;
    touch(this.hub.state, 'printers');
    this.hub.changed();
    return printer;
  }

  /** The owner switches the print delivery; terminals hear of it at once. */
  setDelivery(delivery) {
    if (!DELIVERIES.includes(delivery))
      throw invalid(`print_delivery: ${DELIVERIES.join(', ')}`, { field: 'print_delivery' });
    const { state } = this.hub;
    const tenant = state.sections.tenant;
    if (tenant) {
      tenant.settings = { ...(tenant.settings ?? {}), print_delivery: delivery };
      touch(state, 'tenant');
    }
    state.location.print_delivery = delivery;
    this.hub.changed();
    this.hub.realtime?.send(`location:${state.location.id}`, 'print.delivery_changed', null, {
      print_delivery: delivery,
    });
    this.wake();
    return delivery;
  }

  setRelayOnline(online) {
    if (this.relayOnline === online) return;
    this.relayOnline = online;
    this.relayChangedAt = this.hub.now();
    this.wake();
  }

  /** Grants or withdraws a device's right to act as the print bridge. */
  setBridge(device, allowed) {
    // The first device granted (and not withdrawn since) is the primary bridge.
    if (allowed && !device.printBridge)
      device.printBridgeOrder = Math.max(0, ...this.hub.state.devices.map((d) => d.printBridgeOrder ?? 0)) + 1;
    if (!allowed) {
      delete device.printBridgeOrder;
      this.bridgeSeen.delete(device.id);
    }
    device.printBridge = allowed;
    this.hub.changed();
  }
}
