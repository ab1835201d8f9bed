// The states of one check or receipt on its way to paper, as the cashier
// sees them, and the steps between them: print and follow; from a failed job
// retry, another printer or skip; pick a printer when none is known.
import type { PrintErrorKind } from './printErrors';
import type { PrintJob, PrintPort, PrintResult } from './printPort';
import type { PrinterRow } from './printers';

export type ReceiptPrintState =
  | { kind: 'idle' }
  | { kind: 'printing' }
  | { kind: 'done'; paperLow: boolean }
  | { kind: 'failed'; jobId: string; printerId: string; printerStatus: string | null }
  // No receipt printer known (jobId absent), or another printer for a failed job.
  | { kind: 'pick'; jobId?: string }
  | { kind: 'error'; error: PrintErrorKind };

export type ReceiptPorts = Pick<
  PrintPort,
  'print' | 'settle' | 'reroute' | 'cancel' | 'setReceiptPrinter' | 'printers'
>;

const statusOf = (job: PrintJob, printers: readonly PrinterRow[]): string | null =>
  job.printer_status ?? printers.find((p) => p.id === job.printer_id)?.status ?? null;

// Where a followed job leaves the screen: printed, or failed (also a job
// still queued when the time is up: it did not print yet).
export function settledState(
  sent: PrintJob,
  seen: PrintJob | null,
  printers: readonly PrinterRow[],
): ReceiptPrintState {
  const job = seen ?? sent;
  const status = statusOf(job, printers);
  if (job.status === 'done') return { kind: 'done', paperLow: status === 'paper_low' };
  return { kind: 'failed', jobId: job.id, printerId: job.printer_id, printerStatus: status };
}

async function follow(ports: ReceiptPorts, result: PrintResult): Promise<ReceiptPrintState> {
  if (!result.ok)
    return result.error.kind === 'no-printer' ? { kind: 'pick' } : { kind: 'error', error: result.error.kind };
  return settledState(result.job, await ports.settle(result.job.id), ports.printers());
}

export type DocumentPrint = (ports: ReceiptPorts) => Promise<PrintResult>;

export const printAndFollow = async (ports: ReceiptPorts, print: DocumentPrint): Promise<ReceiptPrintState> =>
  follow(ports, await print(ports));

// "Retry" (the same printer) and "other printer" both move the job and follow it again.
export const rerouteAndFollow = async (
  ports: ReceiptPorts,
  jobId: string,
  printerId: string,
): Promise<ReceiptPrintState> => follow(ports, await ports.reroute(jobId, printerId));

// Skip: the job is cancelled so that it does not print by surprise later.
export async function skip(ports: ReceiptPorts, jobId: string): Promise<ReceiptPrintState> {
  await ports.cancel(jobId);
  return { kind: 'idle' };
}

// A printer picked: the failed job goes there; for a new print the choice is kept and it prints again.
export async function picked(
  ports: ReceiptPorts,
  state: { jobId?: string },
  printerId: string,
  print: DocumentPrint,
): Promise<ReceiptPrintState> {
  if (state.jobId) return rerouteAndFollow(ports, state.jobId, printerId);
  await ports.setReceiptPrinter(printerId);
  return printAndFollow(ports, print);
}

// The line the cashier reads; null for idle and pick (they show controls only).
export function stateText(state: ReceiptPrintState, t: (key: string) => string): string | null {
  switch (state.kind) {
    case 'printing':
      return t('receiptPrinting');
    case 'done':
      return state.paperLow ? `${t('receiptPrinted')} · ${t('printerPaperLow')}` : t('receiptPrinted');
    case 'failed':
      return state.printerStatus === 'paper_out'
        ? `${t('receiptFailed')} · ${t('printerPaperOut')}`
        : t('receiptFailed');
    case 'error':
      if (state.error === 'training') return t('trainingNoPrint');
      return state.error === 'offline' ? t('printOffline') : t('receiptFailed');
    default:
      return null;
  }
}

// A printer in the pick list: its name, and for a station's printer its paper state.
export function printerLabel(printer: PrinterRow, t: (key: string) => string): string {
  const paper =
    printer.status === 'paper_low'
      ? t('printerPaperLow')
      : printer.status === 'paper_out'
        ? t('printerPaperOut')
        : null;
  return printer.station && paper ? `${printer.name} · ${paper}` : printer.name;
}
