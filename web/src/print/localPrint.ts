// Printing from this terminal straight to a LAN printer (through the host's
// print_tcp) and the list of what was printed so, kept until the hub accepts
// it. Exists only inside the native host: a plain browser cannot open a
// socket to a printer.
import { type PrintSpec, renderPrint } from '../core/print';
import type { HostBridge } from '../host/bridge';
import { COMMANDS } from '../host/commands';
import type { LogSink } from '../hub/logSink';
import { META_LOCAL_PRINTS, type Store } from '../store/store';
import { PENDING_MAX, type PendingLocalPrint, parsePending, storedPending, withEntry } from './pendingPrints';
import { type PrintKind, type PrinterRow, localRefusal, printerProfile, splitAddress } from './printers';

export const PRINT_TIMEOUT_MS = 4_000;

// Writes a whole document to a printer; rejects with the transport's text.
export type TcpTransport = (address: string, bytes: number[]) => Promise<void>;

export function createTcpTransport(invoke: HostBridge['invoke'], timeoutMs: number = PRINT_TIMEOUT_MS): TcpTransport {
  return async (address, bytes) => {
    const target = splitAddress(address);
    if (!target) throw new Error(`manzil notoʻgʻri: ${address}`);
    await invoke(COMMANDS.printTcp, { host: target.host, port: target.port, bytes, timeoutMs });
  };
}

export type LocalFailure = 'unsupported' | 'no-address' | 'unreachable' | 'pending-full';

export type LocalResult = { ok: true } | { ok: false; reason: LocalFailure; error?: string };

export interface LocalPrintOptions {
  checkId?: string;
  pass?: boolean;
  key?: string;
}

export class LocalPrintPort {
  // Every change of the list runs after the one before it.
  private chain: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly store: Pick<Store, 'getMeta' | 'setMeta'>,
    private readonly tcp: TcpTransport,
    private readonly log: LogSink,
    private readonly now: () => number = Date.now,
  ) {}

  async print(
    jobId: string,
    printer: PrinterRow | null | undefined,
    spec: PrintSpec,
    kind: PrintKind = 'receipt',
    options: LocalPrintOptions = {},
  ): Promise<LocalResult> {
    const refusal = localRefusal(printer);
    if (refusal || !printer) return { ok: false, reason: refusal ?? 'unsupported' };
    // No room to remember it: better not printed (and shown so) than printed
    // twice when the hub prints it too.
    const list = await this.pending();
    if (list.length >= PENDING_MAX && !list.some((e) => e.jobId === jobId)) {
      this.log('error', `lokal chop: hub ${PENDING_MAX} ta hujjatni qabul qilmagan — chop etilmaydi`);
      return { ok: false, reason: 'pending-full' };
    }
    try {
      await this.tcp(printer.address!, renderPrint(spec, printerProfile(printer)));
    } catch (error) {
      const text = error instanceof Error ? error.message : String(error);
      return { ok: false, reason: 'unreachable', error: text };
    }
    const entry: PendingLocalPrint = {
      jobId,
      printerId: printer.id,
      kind,
      at: new Date(this.now()).toISOString(),
      ...(options.checkId ? { sourceRef: options.checkId } : {}),
      spec,
      ...(options.pass ? { pass: true } : {}),
      ...(options.key ? { key: options.key } : {}),
    };
    // Printed is printed: a list filled meanwhile still takes it.
    await this.change((now) => withEntry(now, entry) ?? [...now, entry]);
    return { ok: true };
  }

  async pending(): Promise<PendingLocalPrint[]> {
    await this.chain.catch(() => {});
    return parsePending(await this.store.getMeta(META_LOCAL_PRINTS));
  }

  // The hub accepted these.
  settle(jobIds: readonly string[]): Promise<void> {
    const done = new Set(jobIds);
    return this.change((list) => list.filter((e) => !done.has(e.jobId)));
  }

  // The hub refused these: kept, with the refusal, for the slow schedule.
  refused(jobIds: readonly string[], refusal: string): Promise<void> {
    const refused = new Set(jobIds);
    const at = new Date(this.now()).toISOString();
    return this.change((list) => list.map((e) => (refused.has(e.jobId) ? { ...e, refusedAt: at, refusal } : e)));
  }

  private change(edit: (list: PendingLocalPrint[]) => PendingLocalPrint[]): Promise<void> {
    const run = this.chain
      .catch(() => {})
      .then(async () => {
        const list = parsePending(await this.store.getMeta(META_LOCAL_PRINTS));
        await this.store.setMeta(META_LOCAL_PRINTS, storedPending(edit(list)));
      });
    this.chain = run;
    return run;
  }
}
