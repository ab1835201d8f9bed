// The terminal's one background connection to the hub. Every cycle it pushes
// the queued events, pulls what every device sent since its cursor, refreshes
// the reference data every second cycle, and keeps the confirmed base: the
// open orders as the hub accepted them. The screen shows the base with this
// device's unsent events replayed on top. The decisions are the core's; this
// file owns the timers, the requests and the store writes.
import { type Clock, parseSavedClock, type SavedClock, shouldResave, usableOffset } from '../core/clock';
import { type OrderMap, replayOrders, replayOrdersJson } from '../core/orders';
import type { TemplateRow } from '../core/printTemplate';
import { type MenuExtras, landmarksFromSnapshot, menuExtrasOf } from '../device/snapshotRules';
import type { HallLandmark } from '../floor/plan';
import { type VoidReasonRow, voidReasonRows } from '../orders/voidReasons';
import type { PosEvent } from '../events/envelope';
import type { Connection } from '../shell/connection';
import {
  META_CLOCK,
  META_CURSOR,
  META_FLOOR_REV,
  META_NFC,
  META_ORDERS,
  META_REFERENCE,
  META_REJECTED,
  META_REJECTED_ARCHIVE,
  META_SESSION,
  META_STAFF,
  type Store,
} from '../store/store';
import { ApiError, type Transport, call, describeCause, failureOf } from './call';
import { SNAPSHOT_PATH, SNAPSHOT_TIMEOUT_MS, deltaPath, pullPath } from './endpoints';
import { type LogSink, noLog } from './logSink';
import { type RealtimeMessage, type SocketFactory, connectRealtime, debounced } from './realtime';
import { type HubFact, routeRealtime } from './realtimeRoutes';
import { type PumpResult, SyncClient, httpPushTransport } from './syncClient';
import {
  type ArchivedRejection,
  type BlockReason,
  type NoticeMessage,
  type Reference,
  type RejectedEvent,
  type RejectedItem,
  type SyncFailure,
  type SyncNotice,
  acknowledgeArchive,
  appendJournal,
  blockedAfterPush,
  cyclePlan,
  failureLine,
  floorStale,
  linkConstants,
  linkFailure,
  loadRejections,
  mergeReference,
  noticeEffects,
  pullPage,
  pulledEvents,
  readReference,
  recordRejections,
  syncFailureOf,
} from './syncRules';
import { settleRejections } from './rejectedJournal';

export interface LinkStatus {
  connection: Connection;
  blocked: BlockReason | null;
  session: boolean;
}

// What the link needs of the device credentials.
export interface LinkCreds {
  baseUrl: string;
  deviceToken: string;
  deviceId: string;
  locationId: string;
}

// The staff session, owned by the sign-in code: the token pushes are made
// with, and its renewal after a 401.
export interface SessionAccess {
  token(): string | null;
  present(): boolean;
  refresh(): Promise<void>;
}

// What the snapshot ingest hands back after it converted the snapshot and
// wrote it (menu, hall, reference, ..., then base and cursor).
export interface IngestedSnapshot {
  data: unknown; // the converted data, announced to the screen
  base: OrderMap;
  cursor: number;
  reference: Reference | null;
  tables: number;
  placed: number; // tables with a plan position
}

// Converts and stores a snapshot answer. A failing step throws an error with
// a text `step` naming it ("saveMenu", "meta:reference", ...).
export type SnapshotIngest = (
  snapshot: unknown,
  timing: { sentAt: number; receivedAt: number },
) => Promise<IngestedSnapshot>;

// Reference data the link applies after a delta: rebuild what the changed
// sections feed (staff, hall, printers, menu...) and answer the messages to
// announce. Called after every delta, also without changes, so stop times
// that passed are re-evaluated.
export type ReferenceApply = (delta: {
  reference: Reference;
  changed: string[];
  generatedAt: string | null;
}) => Promise<ReferenceMessage[]>;

export interface ReferenceMessage {
  kind: 'menu' | 'images' | 'printers' | 'staff' | 'landmarks' | 'floor' | 'nfc';
  data?: unknown;
}

export type RemoteMessage =
  | { kind: 'events'; events: PosEvent[] }
  | { kind: 'replace'; orders: OrderMap; stamp: number }
  | { kind: 'status'; status: LinkStatus }
  | { kind: 'snapshot'; data: unknown }
  | { kind: 'rejected'; items: RejectedItem[] }
  | { kind: 'realtime'; connected: boolean }
  | { kind: 'revoked'; reason: RevokeReason }
  | NoticeMessage
  | ReferenceMessage
  | HubFact;

// Why the device must be linked again: the hub revoked it, or no longer knows it.
export type RevokeReason = 'revoked' | 'unknown';

// A subscriber refuses a `replace` by answering false.
export type Listener = (message: RemoteMessage) => boolean | void;

export type CycleJob = () => Promise<void>;

export interface ServerLinkOptions {
  store: Store;
  queue: { flush(): Promise<void>; readonly pushed: number };
  clock: Clock;
  creds: LinkCreds;
  session: SessionAccess;
  ingestSnapshot: SnapshotIngest;
  applyReference?: ReferenceApply;
  // Installs what the rules read from the kept reference (check settings,
  // takeaway rate, permissions) when the link loads its cache.
  installReference?: (reference: Reference) => void;
  // Runs on revocation, after the caches are deleted (e.g. the PIN verifier's staff).
  onRevoked?: () => Promise<void> | void;
  appVersion?: () => string | null | undefined;
  transport?: Transport;
  socketFactory?: SocketFactory;
  intervalMs?: number;
  now?: () => number;
  log?: LogSink;
}

const REPLACE_TRIES = 5;
const SNAPSHOT_EVERY_DEFAULT_STEP = 'ingest';

// The cursor as stored: decimal text of a whole number.
function cursorFrom(raw: string | null): number | null {
  if (raw === null || !/^\d+$/.test(raw.trim())) return null;
  const n = Number(raw);
  return Number.isSafeInteger(n) ? n : null;
}

function stepOf(error: unknown): string {
  const step = typeof error === 'object' && error !== null ? (error as { step?: unknown }).step : undefined;
  return typeof step === 'string' && step ? step : SNAPSHOT_EVERY_DEFAULT_STEP;
}

// A success answer the rules could not read counts as an unreadable answer.
function readAnswer<T>(read: () => T): T {
  try {
    return read();
  } catch (error) {
    throw new ApiError(200, 'BAD_RESPONSE', error instanceof Error ? error.message : String(error));
  }
}

export class ServerLink {
  readonly push: SyncClient;
  private statusValue: LinkStatus = { connection: 'no-hub', blocked: null, session: false };
  private baseValue: OrderMap = {};
  private cursor: number | null = null;
  private reference: Reference | null = null;
  private floorRev: string | null = null;
  private savedClock: SavedClock | null = null;
  private journal: RejectedItem[] = [];
  private archive: ArchivedRejection[] = [];
  private failure: SyncFailure | null = null;
  // Accepted events still queued until the cursor reaches the hub's sequence
  // after their push (in memory: after a restart they are pushed again, the
  // hub recognises them, and they are held anew).
  private held: { ids: string[]; serverSeq: number }[] = [];
  private cycles = 0;
  private rejectedInCycle = false;
  private revokedFlag = false;
  private ticking: Promise<void> | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;
  private closeRealtime: (() => void) | null = null;
  private readonly realtimeSignal = debounced(() => void this.tick());
  private readonly listeners = new Set<Listener>();
  private readonly realtimeWatchers = new Set<(message: RealtimeMessage) => void>();
  private readonly beforeJobs: CycleJob[] = [];
  private readonly afterJobs: CycleJob[] = [];
  private readonly now: () => number;
  private readonly log: LogSink;

  constructor(private readonly options: ServerLinkOptions) {
    this.now = options.now ?? Date.now;
    this.log = options.log ?? noLog;
    this.push = new SyncClient({
      store: options.store,
      deviceId: options.creds.deviceId,
      transport: httpPushTransport(options.creds.baseUrl, () => options.session.token(), options.transport),
      clock: options.clock,
      appVersion: options.appVersion,
      onRejected: (rejected, events) => this.reportRejected(rejected, events),
      onNotices: (notices, events) => this.reportNotices(notices, events),
      onHeld: (ids, serverSeq) => this.hold(ids, serverSeq),
      onBlocked: (reason) => {
        if (reason !== 'revoked') this.setStatus({ blocked: reason });
      },
      now: this.now,
      log: this.log,
    });
  }

  // ---- State read by the shell ----

  get status(): LinkStatus {
    return this.statusValue;
  }
  get base(): OrderMap {
    return this.baseValue;
  }
  get hasCache(): boolean {
    return this.cursor !== null;
  }
  get floorStale(): boolean {
    return floorStale(this.floorRev, this.hasCache);
  }
  get lastFailure(): SyncFailure | null {
    return this.failure;
  }
  get lastFailureLine(): string | null {
    return this.failure ? failureLine(this.failure) : null;
  }
  get rejected(): readonly RejectedItem[] {
    return this.journal;
  }
  get rejectedArchive(): readonly ArchivedRejection[] {
    return this.archive;
  }
  get revoked(): boolean {
    return this.revokedFlag;
  }
  get creds(): LinkCreds {
    return this.options.creds;
  }

  // Channel prices, station routing and the category layout of the menu
  // items, from the kept reference (none before the first snapshot).
  menuExtras(items: readonly unknown[]): MenuExtras {
    return this.reference ? menuExtrasOf(this.reference.sections, items) : {};
  }

  // The hall's landmarks and the owner's void reasons, from the kept reference.
  landmarks(): HallLandmark[] {
    return this.reference ? (landmarksFromSnapshot(this.reference.sections) as HallLandmark[]) : [];
  }

  // The owner's document templates (none before the first snapshot).
  printTemplates(): TemplateRow[] {
    const rows = this.reference?.sections.print_templates;
    return Array.isArray(rows) ? (rows as TemplateRow[]) : [];
  }

  voidReasons(): VoidReasonRow[] {
    return voidReasonRows(this.reference?.sections.void_reasons);
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Every realtime message as it arrives (the printing reads its own ones).
  watchRealtime(watcher: (message: RealtimeMessage) => void): () => void {
    this.realtimeWatchers.add(watcher);
    return () => this.realtimeWatchers.delete(watcher);
  }

  // The events among these the hub has not taken yet: still queued and not
  // accepted by a push (accepted ones may wait in the queue for the pull).
  async notYetTaken(eventIds: readonly string[]): Promise<string[]> {
    const { store } = this.options;
    const size = await store.queueSize();
    const queued = new Set((size > 0 ? await store.peekQueue(size) : []).map((e) => e.id));
    const held = new Set(this.held.flatMap((h) => h.ids));
    return eventIds.filter((id) => queued.has(id) && !held.has(id));
  }

  onBeforeTick(job: CycleJob): void {
    this.beforeJobs.push(job);
  }
  onAfterTick(job: CycleJob): void {
    this.afterJobs.push(job);
  }

  // The sign-in code tells the link when a session comes or goes; a sign-in
  // reached the hub, so the hub is online.
  noteSession(present: boolean, reachedHub = false): void {
    this.setStatus(reachedHub ? { session: present, connection: 'online' } : { session: present });
  }

  // A sign-in found the hub unreachable.
  reportUnreachable(): void {
    this.setStatus({ connection: 'no-hub' });
  }

  // A sign-in was refused for the device clock.
  reportClockSkew(): void {
    this.setStatus({ blocked: 'clock-skew' });
  }

  // ---- Lifecycle ----

  // From the local store only; no network.
  async load(): Promise<void> {
    const { store } = this.options;
    const [cursor, base, reference, floorRev, journal, archive, clock] = await Promise.all([
      store.getMeta(META_CURSOR),
      store.getMeta(META_ORDERS),
      store.getMeta(META_REFERENCE),
      store.getMeta(META_FLOOR_REV),
      store.getMeta(META_REJECTED),
      store.getMeta(META_REJECTED_ARCHIVE),
      store.getMeta(META_CLOCK),
    ]);
    this.cursor = cursorFrom(cursor);
    this.baseValue = this.readBase(base);
    this.reference = readReference(reference);
    if (this.reference) {
      try {
        this.options.installReference?.(this.reference);
      } catch (error) {
        this.log('error', `sozlamalar keshdan oʻrnatilmadi: ${describeCause(error)}`);
      }
    }
    this.floorRev = floorRev;
    const rejections = loadRejections(journal, archive);
    this.journal = rejections.journal;
    this.archive = rejections.archive;
    this.savedClock = parseSavedClock(clock);
    const offset = usableOffset(this.savedClock, this.now());
    if (offset !== null && this.options.clock.restore(offset)) {
      this.log('info', `soat og'ishi lokal bazadan tiklandi: ${offset} ms`);
    }
    this.setStatus({ session: this.options.session.present() });
  }

  // A base that no longer reads cannot carry the pulls on: it is dropped with
  // the cursor, so the next cycle rebuilds both from a full snapshot.
  private readBase(raw: string | null): OrderMap {
    if (raw === null) return {};
    try {
      const base = JSON.parse(raw) as OrderMap;
      replayOrders([], base);
      return base;
    } catch (error) {
      this.log('error', `tasdiqlangan buyurtmalar oʻqilmadi — toʻliq snapshot olinadi: ${describeCause(error)}`);
      this.cursor = null;
      return {};
    }
  }

  start(): void {
    if (this.timer !== null || this.revokedFlag) return;
    void this.tick();
    this.timer = setInterval(() => void this.tick(), this.options.intervalMs ?? linkConstants().LINK_INTERVAL_MS);
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
    this.realtimeSignal.cancel();
  }

  // One cycle; a call while one runs gets the running one.
  tick(): Promise<void> {
    this.ticking ??= this.cycle()
      .catch((error: unknown) => this.log('error', `sinxronlash sikli xatosi: ${describeCause(error)}`))
      .finally(() => {
        this.ticking = null;
      });
    return this.ticking;
  }

  // After a new event: the running cycle may have missed it, so two.
  async sync(): Promise<void> {
    await this.options.queue.flush();
    await this.tick();
    await this.tick();
  }

  // The stuck banner's "try again".
  retrySync(): Promise<void> {
    this.push.retryNow();
    return this.tick();
  }

  connectRealtime(): void {
    if (this.closeRealtime || this.revokedFlag) return;
    this.closeRealtime = connectRealtime(
      this.options.creds,
      {
        signal: () => this.realtimeSignal.signal(),
        message: (message) => {
          for (const watcher of [...this.realtimeWatchers]) watcher(message);
          const fact = routeRealtime(message);
          if (fact) this.announce(fact);
        },
        connection: (connected) => this.announce({ kind: 'realtime', connected }),
        log: this.log,
      },
      this.options.socketFactory,
    );
  }

  disconnectRealtime(): void {
    this.closeRealtime?.();
    this.closeRealtime = null;
    this.realtimeSignal.cancel();
  }

  // ---- The cycle ----

  private async cycle(): Promise<void> {
    if (this.revokedFlag) return;
    for (const job of this.beforeJobs) await this.runJob(job);
    this.rejectedInCycle = false;
    let result: PumpResult | null = null;
    try {
      result = await this.push.pump();
    } catch (error) {
      this.log('error', `navbat: yuborishda lokal xato: ${describeCause(error)}`);
    }
    await this.saveClock();
    if (result?.skipped === 'revoked') {
      await this.revoke();
      return;
    }
    if (result?.skipped === 'unauthorized') {
      try {
        await this.options.session.refresh();
      } catch (error) {
        this.log('warn', `seansni yangilab boʻlmadi: ${describeCause(error)}`);
      }
    }
    this.setStatus({
      blocked: blockedAfterPush(this.statusValue.blocked, result ? (result.skipped ?? null) : 'error'),
    });
    await this.pull();
    if (this.revokedFlag) return;
    this.cycles += 1;
    const plan = cyclePlan(this.cycles, this.floorStale);
    if (plan.delta) await this.refreshReference();
    if (plan.snapshot) {
      this.log('info', `zal keshi eski (rev ${this.floorRev ?? 'yoʻq'}) — toʻliq snapshot`);
      await this.refreshSnapshot();
    }
    for (const job of this.afterJobs) await this.runJob(job);
    // A rejected line is neither on the check nor in the kitchen: off the screen.
    if (this.rejectedInCycle) await this.replaceScreen();
  }

  private async runJob(job: CycleJob): Promise<void> {
    try {
      await job();
    } catch (error) {
      this.log('error', `sikl ishi xatosi: ${describeCause(error)}`);
    }
  }

  private async saveClock(): Promise<void> {
    const offset = this.options.clock.offsetMs();
    const now = this.now();
    if (offset === null || !shouldResave(this.savedClock, offset, now)) return;
    const saved = { offset_ms: offset, at: now };
    try {
      await this.options.store.setMeta(META_CLOCK, JSON.stringify(saved));
      this.savedClock = saved;
    } catch (error) {
      this.log('warn', `soat og'ishini saqlab bo'lmadi: ${describeCause(error)}`);
    }
  }

  private deviceCall<T>(path: string, timeoutMs?: number): Promise<T> {
    const { creds, transport } = this.options;
    return call<T>(creds.baseUrl, path, { auth: { device: creds.deviceToken }, transport, timeoutMs });
  }

  // Pulls every page after the cursor into the base.
  private async pull(): Promise<void> {
    if (this.cursor === null) {
      await this.refreshSnapshot();
      return;
    }
    const start = this.cursor;
    let cursor = start;
    const rows: unknown[] = [];
    let timing: { hubTime: unknown; sentAt: number; receivedAt: number } | undefined;
    try {
      for (;;) {
        const sentAt = this.now();
        const answer = await this.deviceCall(pullPath(cursor, this.reference?.stream));
        timing = { hubTime: (answer as { server_time?: unknown } | null)?.server_time, sentAt, receivedAt: this.now() };
        const page = readAnswer(() => pullPage(answer, cursor));
        rows.push(...page.events);
        cursor = page.nextSeq;
        if (!page.hasMore) break;
      }
    } catch (error) {
      if (linkFailure(failureOf(error)).resync) await this.refreshSnapshot();
      else await this.failed(error);
      return;
    }
    // The hub refuses pushes on the offset the terminal measured; a pull keeps
    // that measurement fresh, so a hub clock that was set right while pushes
    // were refused for skew does not block them for good.
    if (timing && typeof timing.hubTime === 'string')
      this.options.clock.observe(timing.hubTime, timing.sentAt, timing.receivedAt);
    this.setStatus({ connection: 'online' });
    if (rows.length === 0 && cursor === start) {
      await this.releaseHeld();
      return;
    }
    const pulled = pulledEvents(rows, this.options.creds.deviceId);
    const base = pulled.events.length > 0 ? replayOrders(pulled.events, this.baseValue) : this.baseValue;
    // Base first, then the cursor: a cursor never runs ahead of its base.
    await this.options.store.setMeta(META_ORDERS, JSON.stringify(base));
    await this.options.store.setMeta(META_CURSOR, String(cursor));
    this.baseValue = base;
    this.cursor = cursor;
    await this.releaseHeld();
    if (pulled.foreign.length > 0) this.announce({ kind: 'events', events: pulled.foreign });
    if (pulled.reopened) await this.refreshSnapshot();
  }

  // A resent event is held by its latest push only.
  private hold(ids: string[], serverSeq: number): void {
    const again = new Set(ids);
    this.held = this.held
      .map((h) => ({ ...h, ids: h.ids.filter((id) => !again.has(id)) }))
      .filter((h) => h.ids.length > 0);
    this.held.push({ ids, serverSeq });
  }

  // Accepted events whose push the confirmed base now covers leave the queue.
  private async releaseHeld(): Promise<void> {
    const cursor = this.cursor;
    if (cursor === null || this.held.length === 0) return;
    const due = this.held.filter((h) => h.serverSeq <= cursor);
    if (due.length === 0) return;
    try {
      await this.options.store.ackQueue(due.flatMap((h) => h.ids));
      this.held = this.held.filter((h) => h.serverSeq > cursor);
    } catch (error) {
      this.log('warn', `navbat: qabul qilinganlarni oʻchirib boʻlmadi: ${describeCause(error)}`);
    }
  }

  // The reference delta: changed sections replace the kept ones whole.
  async refreshReference(): Promise<void> {
    const reference = this.reference;
    if (!reference) return;
    let merged;
    let generatedAt: string | null;
    try {
      const answer = await this.deviceCall<unknown>(deltaPath(reference.version, reference.stream));
      merged = readAnswer(() => mergeReference(reference, answer));
      const at = (answer as { generated_at?: unknown }).generated_at;
      generatedAt = typeof at === 'string' ? at : null;
    } catch (error) {
      if (linkFailure(failureOf(error)).resync) await this.refreshSnapshot();
      else await this.failed(error);
      return;
    }
    if (merged.write) await this.options.store.setMeta(META_REFERENCE, JSON.stringify(merged.reference));
    this.reference = merged.reference;
    try {
      const messages =
        (await this.options.applyReference?.({ reference: merged.reference, changed: merged.changed, generatedAt })) ??
        [];
      for (const message of messages) this.announce(message);
    } catch (error) {
      // The reference is stored; the next delta applies it again.
      this.log('error', `delta: qoʻllanmadi: ${describeCause(error)}`);
    }
  }

  // The full snapshot; the converted data, or null with the failure recorded.
  async refreshSnapshot(): Promise<unknown | null> {
    const sentAt = this.now();
    let answer: unknown;
    try {
      answer = await this.deviceCall(SNAPSHOT_PATH, SNAPSHOT_TIMEOUT_MS);
    } catch (error) {
      this.failure = syncFailureOf(failureOf(error), describeCause(error), null);
      this.log('error', `snapshot: olinmadi: ${failureLine(this.failure)}`);
      await this.failed(error);
      return null;
    }
    let ingested: IngestedSnapshot;
    try {
      ingested = await this.options.ingestSnapshot(answer, { sentAt, receivedAt: this.now() });
    } catch (error) {
      return this.applyFailed(error, stepOf(error));
    }
    this.baseValue = ingested.base;
    this.cursor = ingested.cursor;
    this.reference = ingested.reference ?? this.reference;
    this.floorRev = linkConstants().FLOOR_REV;
    this.failure = null;
    await this.releaseHeld();
    this.setStatus({ connection: 'online' });
    this.log('info', `snapshot: ${ingested.tables} stol, ${ingested.placed} koordinatali`);
    this.announce({ kind: 'snapshot', data: ingested.data });
    try {
      await this.replaceScreen();
    } catch (error) {
      return this.applyFailed(error, 'replaceScreen');
    }
    return ingested.data;
  }

  private applyFailed(error: unknown, step: string): null {
    this.failure = syncFailureOf({ kind: 'other' }, describeCause(error), step);
    this.log('error', `snapshot: qoʻllanmadi: ${failureLine(this.failure)}`);
    return null;
  }

  // The base plus the still-queued events, handed to the screen. A tap in
  // between changes the queue's count: the shell refuses, and it is computed again.
  async replaceScreen(): Promise<boolean> {
    const { queue, store } = this.options;
    for (let i = 0; i < REPLACE_TRIES; i++) {
      await queue.flush();
      const stamp = queue.pushed;
      const size = await store.queueSize();
      const queued = size > 0 ? await store.peekQueueJson(size) : '[]';
      const orders = replayOrdersJson(queued, this.baseValue);
      if (queue.pushed !== stamp) continue;
      if (this.announce({ kind: 'replace', orders, stamp })) return true;
    }
    return false;
  }

  // What a failed exchange does to the link's status.
  private async failed(error: unknown): Promise<void> {
    const effect = linkFailure(failureOf(error));
    if (effect.offline) this.setStatus({ connection: 'no-hub' });
    if (effect.clockSkew) this.setStatus({ blocked: 'clock-skew' });
    if (effect.revoke) await this.revoke(effect.unknownDevice ? 'unknown' : 'revoked');
  }

  // The device was revoked: stop, delete the caches, keep the unsent queue
  // (money records must not vanish if the revocation was a mistake).
  async revoke(reason: RevokeReason = 'revoked'): Promise<void> {
    if (this.revokedFlag) return;
    this.log('warn', reason === 'unknown' ? 'qurilma serverga notanish — qayta ulash kerak' : 'qurilma bekor qilindi');
    this.revokedFlag = true;
    this.stop();
    this.disconnectRealtime();
    for (const key of [META_STAFF, META_NFC, META_SESSION, META_CURSOR, META_ORDERS] as const) {
      try {
        await this.options.store.setMeta(key, null);
      } catch (error) {
        this.log('error', `qurilma bekor qilindi: keshni oʻchirib boʻlmadi: ${describeCause(error)}`);
      }
    }
    this.baseValue = {};
    this.cursor = null;
    await this.options.onRevoked?.();
    this.announce({ kind: 'revoked', reason });
  }

  // ---- Push callbacks ----

  // Archives final rejections before they leave the queue; a failed archive
  // write propagates and the push keeps the events.
  async reportRejected(rejected: RejectedEvent[], events: PosEvent[]): Promise<void> {
    const recorded = recordRejections(this.archive, rejected, events, new Date(this.now()).toISOString());
    if (recorded.items.length === 0) return;
    await this.options.store.setMeta(META_REJECTED_ARCHIVE, JSON.stringify(recorded.archive));
    this.archive = recorded.archive;
    this.journal = appendJournal(this.journal, recorded.items);
    this.options.store
      .setMeta(META_REJECTED, JSON.stringify(this.journal))
      .catch((error: unknown) => this.log('warn', `rad etilganlar roʻyxati yozilmadi: ${describeCause(error)}`));
    this.rejectedInCycle = true;
    this.announce({ kind: 'rejected', items: recorded.items });
  }

  async reportNotices(notices: SyncNotice[], events: PosEvent[]): Promise<void> {
    const effects = noticeEffects(notices, events, this.baseValue);
    if (effects.baseChanged) {
      await this.options.store.setMeta(META_ORDERS, JSON.stringify(effects.base));
      this.baseValue = effects.base;
    }
    for (const message of effects.messages) this.announce(message);
  }

  // "Tushunarli": the journal empties; archive entries stay, acknowledged.
  async clearRejected(): Promise<void> {
    const acked = acknowledgeArchive(this.archive);
    if (acked.changed) {
      await this.options.store.setMeta(META_REJECTED_ARCHIVE, JSON.stringify(acked.archive));
      this.archive = acked.archive;
    }
    this.journal = [];
    await this.options.store.setMeta(META_REJECTED, null);
  }

  // Rejections sent back for approval leave the journal, and their archive
  // entries count as seen (so the journal is not rebuilt with them).
  async settleRejected(eventIds: readonly string[]): Promise<void> {
    if (eventIds.length === 0) return;
    const settled = settleRejections(this.journal, this.archive, eventIds);
    await this.options.store.setMeta(META_REJECTED_ARCHIVE, JSON.stringify(settled.archive));
    this.archive = settled.archive;
    this.journal = settled.journal;
    await this.options.store.setMeta(META_REJECTED, settled.journal.length ? JSON.stringify(settled.journal) : null);
  }

  // ---- Messages and status ----

  private announce(message: RemoteMessage): boolean {
    let accepted = true;
    for (const listener of [...this.listeners]) {
      if (listener(message) === false) accepted = false;
    }
    return accepted;
  }

  private setStatus(change: Partial<LinkStatus>): void {
    const old = this.statusValue;
    const next = { ...old, ...change };
    if (next.connection === old.connection && next.blocked === old.blocked && next.session === old.session) return;
    this.statusValue = next;
    if (next.connection !== old.connection) {
      this.log(next.connection === 'online' ? 'info' : 'warn', `ulanish: ${old.connection} → ${next.connection}`);
    }
    if (next.blocked !== old.blocked && next.blocked !== null) this.log('warn', `bloklash: ${next.blocked}`);
    this.announce({ kind: 'status', status: next });
  }
}
