// Documents to paper through the hub: the receipt printer, one job per copy,
// following a job until it printed, and the ways out of a failed one. In the
// terminal-first delivery ("pos"), and when the hub does not answer, the
// terminal prints on its own through the local port and the hub learns of it
// later from the pending list.
import type { PrintSpec } from '../core/print';
import { type EffectiveTemplate, type TemplateRow, resolveTemplateFrom } from '../core/printTemplate';
import { type Auth, type CallOptions, OfflineError, describeCause } from '../hub/call';
import { fillPath } from '../hub/endpoints';
import type { LogSink } from '../hub/logSink';
import { META_RECEIPT_PRINTER, type Store } from '../store/store';
import type { LocalPrintPort } from './localPrint';
import { type PrintError, printErrorOf } from './printErrors';
import { type PrintKind, type PrinterRow, TEMPLATE_OF, receiptPrinterOf } from './printers';

export type PrintStatus = 'queued' | 'printing' | 'done' | 'failed' | 'cancelled';

export interface PrintJob {
  id: string;
  printer_id: string;
  kind: PrintKind;
  status: PrintStatus;
  attempts: number;
  error: string | null;
  created_at: string;
  printed_at: string | null;
  printer_status?: string;
  printer_name?: string;
}

export type PrintResult = { ok: true; job: PrintJob } | { ok: false; error: PrintError };

// A document, or a function that makes it from the template of the printer
// it goes to (known only when printing).
export type DocumentSource = PrintSpec | ((template: EffectiveTemplate | null) => PrintSpec);

export const PRINT_JOBS_PATH = '/print-jobs';
export const SETTLE_TIMEOUT_MS = 4_000;
export const SETTLE_POLL_MS = 250;
const FINAL: readonly PrintStatus[] = ['done', 'failed', 'cancelled'];

export interface PrintPortDeps {
  // A hub request with the device's base address.
  call: <T>(path: string, options: CallOptions) => Promise<T>;
  staffToken: () => string | null;
  deviceToken: string;
  printers: () => PrinterRow[];
  assigned: () => string | null;
  delivery: () => string | null;
  templates: () => TemplateRow[];
  store: Pick<Store, 'getMeta' | 'setMeta'>;
  local: LocalPrintPort | null;
  newId: () => string;
  log: LogSink;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class PrintPort {
  private chosen: string | null = null;
  // Jobs printed here; the hub learns of them later.
  private readonly localJobs = new Map<string, PrintJob>();
  private readonly now: () => number;
  private readonly sleep: (ms: number) => Promise<void>;

  constructor(private readonly deps: PrintPortDeps) {
    this.now = deps.now ?? Date.now;
    this.sleep = deps.sleep ?? wait;
  }

  async load(): Promise<void> {
    this.chosen = await this.deps.store.getMeta(META_RECEIPT_PRINTER);
  }

  printers(): PrinterRow[] {
    return this.deps.printers();
  }

  receiptPrinter(): string | null {
    return receiptPrinterOf(this.deps.printers(), this.deps.assigned(), this.chosen);
  }

  async setReceiptPrinter(printerId: string): Promise<void> {
    this.chosen = printerId;
    await this.deps.store.setMeta(META_RECEIPT_PRINTER, printerId);
  }

  // Every copy the template asks for is its own job; the screen follows the first.
  async print(source: DocumentSource, kind: PrintKind = 'receipt', checkId?: string): Promise<PrintResult> {
    const printerId = this.receiptPrinter();
    if (!printerId) return { ok: false, error: { kind: 'no-printer', detail: 'no receipt printer' } };
    const template = this.templateFor(kind, printerId);
    const spec = typeof source === 'function' ? source(template) : source;
    const first = await this.createJob(printerId, spec, kind, checkId);
    if (first.ok) {
      for (let copy = 1; copy < (template?.copies ?? 1); copy++) await this.createJob(printerId, spec, kind, checkId);
    }
    return first;
  }

  private templateFor(kind: PrintKind, printerId: string): EffectiveTemplate | null {
    const rows = this.deps.templates().filter((r) => r.kind === TEMPLATE_OF[kind]);
    return rows.length ? resolveTemplateFrom(TEMPLATE_OF[kind], rows, { printerId }) : null;
  }

  private async createJob(printerId: string, spec: PrintSpec, kind: PrintKind, checkId?: string): Promise<PrintResult> {
    const id = this.deps.newId();
    const printer = this.deps.printers().find((p) => p.id === printerId);
    if (this.deps.delivery() === 'pos') {
      const local = await this.printHere(id, printer, spec, kind, checkId);
      if (local) return { ok: true, job: local };
    }
    try {
      const job = await this.deps.call<PrintJob>(PRINT_JOBS_PATH, {
        method: 'POST',
        auth: this.auth(),
        body: { id, printer_id: printerId, kind, render_spec: spec, ...(checkId ? { source_ref: checkId } : {}) },
      });
      return { ok: true, job };
    } catch (error) {
      if (error instanceof OfflineError) {
        const local = await this.printHere(id, printer, spec, kind, checkId);
        if (local) return { ok: true, job: local };
      }
      this.deps.log('warn', `chop: ${kind} hubga berilmadi: ${describeCause(error)}`);
      return { ok: false, error: printErrorOf(error) };
    }
  }

  // The staff session; in terminal-first delivery with nobody signed in, the device.
  private auth(): Auth | undefined {
    const staff = this.deps.staffToken();
    if (staff) return { staff };
    return this.deps.delivery() === 'pos' ? { device: this.deps.deviceToken } : undefined;
  }

  private async printHere(
    id: string,
    printer: PrinterRow | undefined,
    spec: PrintSpec,
    kind: PrintKind,
    checkId?: string,
  ): Promise<PrintJob | null> {
    if (!this.deps.local) return null;
    const result = await this.deps.local.print(id, printer, spec, kind, checkId ? { checkId } : {});
    if (!result.ok) {
      this.deps.log('warn', `chop: ${kind} lokal chiqmadi: ${result.reason}${result.error ? `: ${result.error}` : ''}`);
      return null;
    }
    const at = new Date(this.now()).toISOString();
    const job: PrintJob = {
      id,
      printer_id: printer!.id,
      kind,
      status: 'done',
      attempts: 1,
      error: null,
      created_at: at,
      printed_at: at,
    };
    this.localJobs.set(id, job);
    return job;
  }

  // The job once it printed, failed or was cancelled; else the last seen
  // state (or none) when the time is up or the hub stops answering.
  async settle(jobId: string, timeoutMs: number = SETTLE_TIMEOUT_MS): Promise<PrintJob | null> {
    const local = this.localJobs.get(jobId);
    if (local) return local;
    const until = this.now() + timeoutMs;
    let last: PrintJob | null = null;
    for (;;) {
      try {
        const answer = await this.deps.call<{ jobs?: PrintJob[] }>(PRINT_JOBS_PATH, { auth: this.auth() });
        last = answer.jobs?.find((j) => j.id === jobId) ?? last;
      } catch {
        return last;
      }
      if ((last && FINAL.includes(last.status)) || this.now() >= until) return last;
      await this.sleep(SETTLE_POLL_MS);
    }
  }

  // "Retry" and "other printer" both reroute: a retry works only on a failed
  // job, while a job at an unreachable printer stays queued.
  retry(jobId: string, printerId: string): Promise<PrintResult> {
    return this.reroute(jobId, printerId);
  }

  reroute(jobId: string, printerId: string): Promise<PrintResult> {
    return this.action(jobId, 'reroute', { printer_id: printerId });
  }

  cancel(jobId: string): Promise<PrintResult> {
    return this.action(jobId, 'cancel', {});
  }

  private async action(jobId: string, action: string, body: object): Promise<PrintResult> {
    try {
      const path = fillPath('/print-jobs/{id}/{action}', { id: jobId, action });
      return { ok: true, job: await this.deps.call<PrintJob>(path, { method: 'POST', auth: this.auth(), body }) };
    } catch (error) {
      this.deps.log('warn', `chop: ${action} bajarilmadi: ${describeCause(error)}`);
      return { ok: false, error: printErrorOf(error) };
    }
  }
}
