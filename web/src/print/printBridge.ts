// The print bridge: a linked terminal inside the desktop host that takes the
// hub's waiting print jobs and writes them to the LAN printers itself. It
// polls the hub, runs one job at a time per printer (printers in parallel),
// and never writes a job twice on its own: the id of every job it may have
// put on paper is stored before the first byte leaves, so neither a failed
// write nor a crash between writing and remembering leads to a second copy.
import { type HubCall, hubRefusal } from '../device/hubCall';
import { OfflineError, describeCause } from '../hub/call';
import { META_BRIDGE_WRITTEN, META_LOCAL_PRINTS, type Store } from '../store/store';
import {
  type BridgeState,
  COOL_DOWN_MS,
  TICK_MS,
  groupByPrinter,
  locallyPendingIds,
  pendingOf,
  pollFailure,
  withWritten,
  writtenOf,
} from './bridgeRules';
import { type PrintTcp, claimJob, reportResult, writeJob } from './localWrite';
import { type LocalResult, NO_ADDRESS_OR_BYTES_TEXT, type StuckJob } from './stuckRules';

export interface BridgeStats {
  printed: number;
  unreachable: number;
  uncertain: number;
  lastPrintAt: number | null;
  lastError: string | null;
}

export interface PrintBridgeDeps {
  call: HubCall;
  baseUrl: string;
  deviceToken: string;
  printTcp: PrintTcp;
  store: Pick<Store, 'getMeta' | 'setMeta'>;
  now?: () => number;
}

export type BridgeListener = (state: BridgeState, stats: BridgeStats) => void;

export class PrintBridge {
  private current: BridgeState = { kind: 'starting' };
  private readonly counts: BridgeStats = {
    printed: 0,
    unreachable: 0,
    uncertain: 0,
    lastPrintAt: null,
    lastError: null,
  };
  private readonly listeners = new Set<BridgeListener>();
  private ticking = false;
  private nextPollAt = 0;
  private readonly busy = new Set<string>();
  private readonly coolingUntil = new Map<string, number>();
  private written: string[] | null = null;
  private runs: Promise<void> = Promise.resolve();
  private saving: Promise<void> = Promise.resolve();
  private timer: ReturnType<typeof setInterval> | null = null;
  private readonly now: () => number;

  constructor(private readonly deps: PrintBridgeDeps) {
    this.now = deps.now ?? Date.now;
  }

  get state(): BridgeState {
    return this.current;
  }

  get stats(): Readonly<BridgeStats> {
    return this.counts;
  }

  subscribe(listener: BridgeListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  start(): void {
    if (this.timer) return;
    void this.tick();
    this.timer = setInterval(() => void this.tick(), TICK_MS);
  }

  stop(): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
  }

  // The runs started by the ticks so far, once they have all ended.
  settled(): Promise<void> {
    return this.runs;
  }

  // One poll of the hub, and a run for every printer that is free; the runs
  // go on after the tick has ended.
  async tick(): Promise<void> {
    if (this.ticking || this.now() < this.nextPollAt) return;
    this.ticking = true;
    try {
      await this.loadWritten();
      let answer: unknown;
      try {
        answer = await this.deps.call(this.deps.baseUrl, '/print-jobs/pending', {
          auth: { device: this.deps.deviceToken },
        });
      } catch (error) {
        const failure = pollFailure(hubRefusal(error).status);
        this.current = failure.state;
        this.nextPollAt = this.now() + failure.waitMs;
        if (failure.state.kind === 'unreachable' && !(error instanceof OfflineError)) {
          this.counts.lastError = describeCause(error);
        }
        this.notify();
        return;
      }
      const pending = pendingOf(answer);
      this.current = { kind: 'active', role: pending.role };
      const started: Promise<void>[] = [];
      for (const [key, jobs] of groupByPrinter(pending.jobs)) {
        if (this.busy.has(key) || (this.coolingUntil.get(key) ?? 0) > this.now()) continue;
        this.busy.add(key);
        started.push(this.run(key, jobs).finally(() => this.busy.delete(key)));
      }
      if (started.length === 0) this.notify();
      else {
        const previous = this.runs;
        this.runs = Promise.all([previous, Promise.all(started).then(() => this.notify())]).then(() => {});
      }
    } catch (error) {
      this.counts.lastError = describeCause(error);
      this.notify();
    } finally {
      this.ticking = false;
    }
  }

  private async loadWritten(): Promise<string[]> {
    this.written ??= writtenOf(await this.deps.store.getMeta(META_BRIDGE_WRITTEN));
    return this.written;
  }

  // One printer's jobs in order; a printer that cannot be reached keeps the
  // rest for a later tick and cools down.
  private async run(key: string, jobs: readonly StuckJob[]): Promise<void> {
    for (const job of jobs) {
      try {
        const result = await this.handle(job);
        if (result && !result.ok && result.phase === 'connect') {
          this.coolingUntil.set(key, this.now() + COOL_DOWN_MS);
          return;
        }
      } catch (error) {
        this.counts.lastError = describeCause(error);
      }
    }
  }

  // The result reported for the job, or null when it was skipped.
  private async handle(job: StuckJob): Promise<LocalResult | null> {
    if ((await this.loadWritten()).includes(job.id)) return null;
    const auth = { device: this.deps.deviceToken };
    const claim = await claimJob(this.deps.call, this.deps.baseUrl, job.id, auth);
    if (claim.kind === 'taken') return null;
    if (claim.kind === 'failed') {
      this.counts.lastError = claim.text;
      return null;
    }
    let result: LocalResult;
    if (locallyPendingIds(await this.deps.store.getMeta(META_LOCAL_PRINTS)).has(job.id)) {
      // Already on paper from this device; the hub just has not heard yet.
      await this.remember(job.id).catch(() => {});
      result = { ok: true };
    } else {
      result = await this.write(claim.job);
    }
    await reportResult(this.deps.call, this.deps.baseUrl, job.id, auth, result);
    this.count(result);
    return result;
  }

  // Remembered first, written second; forgotten again only when the failure
  // proves no byte left (connect phase). A failure to remember writes nothing.
  private async write(job: StuckJob): Promise<LocalResult> {
    try {
      await this.remember(job.id);
    } catch (error) {
      await this.forget(job.id).catch(() => {});
      return { ok: false, phase: 'connect', error: `bridge: roʻyxat saqlanmadi: ${describeCause(error)}` };
    }
    const result = await writeJob(this.deps.printTcp, job, NO_ADDRESS_OR_BYTES_TEXT);
    if (!result.ok && result.phase === 'connect') await this.forget(job.id).catch(() => {});
    return result;
  }

  // The list changes in memory at once and is stored in order of change, so
  // runs of two printers never lose each other's ids.
  private remember(id: string): Promise<void> {
    this.written = withWritten(this.written ?? [], id);
    return this.persist();
  }

  private forget(id: string): Promise<void> {
    this.written = (this.written ?? []).filter((x) => x !== id);
    return this.persist();
  }

  private persist(): Promise<void> {
    const text = JSON.stringify(this.written ?? []);
    const saved = this.saving.then(() => this.deps.store.setMeta(META_BRIDGE_WRITTEN, text));
    this.saving = saved.catch(() => {});
    return saved;
  }

  private count(result: LocalResult): void {
    if (result.ok) {
      this.counts.printed++;
      this.counts.lastPrintAt = this.now();
      this.counts.lastError = null;
      return;
    }
    if (result.phase === 'connect') this.counts.unreachable++;
    else this.counts.uncertain++;
    this.counts.lastError = result.error;
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener(this.current, this.counts);
  }
}
