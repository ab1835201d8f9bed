// The hub's spooler: writes queued jobs to their printers over TCP when the
// hub delivers itself ("direct" delivery, or "relay" while hub-dev plays the
// office relay). One document at a time per printer, printers in parallel.
// A printer that cannot be reached keeps its jobs queued and is tried again
// on the next round; a write that broke off may have printed part of the
// document and is never repeated by itself.
import { KITCHEN_MAX_AGE_MS } from './printJobs.mjs';
import { splitAddress, writeToPrinter } from './printerSocket.mjs';

export const SPOOL_INTERVAL_MS = 3000;
const NO_ADDRESS = "printer manzili yoʻq: ulanib bo'lmadi";

export class PrintSpool {
  /**
   * @param {import('./printJobs.mjs').PrintDesk} desk
   * @param {{intervalMs?: number}} [options] intervalMs: how often queued jobs are tried again;
   *   0: rounds only when asked for (tests drive every round themselves)
   */
  constructor(desk, { intervalMs = SPOOL_INTERVAL_MS } = {}) {
    this.desk = desk;
    this.write = writeToPrinter;
    // printer id → the round writing to it
    this.runs = new Map();
    this.timer = null;
    if (intervalMs > 0) {
      // A queued job is tried once the request that queued it has been answered.
      desk.wake = () => void setImmediate(() => void this.round());
      this.timer = setInterval(() => void this.round(), intervalMs);
      this.timer.unref();
    }
  }

  stop() {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
  }

  /**
   * One round: expired claims are settled, then every printer with queued
   * jobs and no round of its own gets one. Resolves when all printers' rounds,
   * also those already running, have ended.
   */
  async round() {
    this.desk.expireClaims();
    if (this.desk.hubWrites()) {
      for (const job of this.desk.jobs) {
        if (this.desk.waiting(job) && !this.runs.has(job.printer_id))
          this.runs.set(job.printer_id, this.printerRound(job.printer_id));
      }
    }
    await Promise.all([...this.runs.values()]);
  }

  // The printer's queued jobs, oldest first, one after another; stops at the
  // first connect failure (the rest would fail the same way).
  async printerRound(printerId) {
    try {
      for (;;) {
        const job =
          this.desk.hubWrites() && this.desk.jobs.find((j) => j.printer_id === printerId && this.desk.waiting(j));
        if (!job) return;
        if (!(await this.print(job))) return;
      }
    } finally {
      this.runs.delete(printerId);
    }
  }

  /** Prints one job; answers false when the printer could not be reached. */
  async print(job) {
    const { desk } = this;
    const now = desk.hub.now();
    if (job.kind === 'kitchen' && now - Date.parse(job.created_at) > KITCHEN_MAX_AGE_MS) {
      desk.fail(job, 'expired: 30 daqiqada printerga yetib bormadi');
      return true;
    }
    const printer = desk.printerOf(job.printer_id);
    const target = splitAddress(printer?.address);
    if (!printer || !target) {
      if (job.error !== NO_ADDRESS) {
        job.error = NO_ADDRESS;
        desk.hub.changed();
      }
      return false;
    }
    let bytes;
    try {
      bytes = desk.render(job.render_spec, printer);
    } catch (error) {
      desk.fail(job, error.message);
      return true;
    }
    desk.setStatus(job, 'printing', { attempts: job.attempts + 1 });
    const result = await this.write(target, bytes);
    if (result.ok) {
      desk.setStatus(job, 'done', { printed_at: new Date(desk.hub.now()).toISOString(), error: null });
      if (printer.status === 'offline') desk.setPrinterStatus(printer.id, 'ok');
      return true;
    }
    if (result.phase === 'write') {
      desk.fail(job, result.error, { uncertain: true });
      return true;
    }
    desk.setStatus(job, 'queued', { error: result.error });
    if (printer.status !== 'offline') desk.setPrinterStatus(printer.id, 'offline');
    return false;
  }
}
