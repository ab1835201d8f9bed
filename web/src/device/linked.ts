// Linked mode: the device pieces built once per linked start (wireDevice), and
// the start-up from known credentials to the signed-out shell (runLinked). The
// hub link itself is made by a factory the caller gives, so this file needs
// only the small part of it described by LinkPort.
import { Clock, serverNow } from '../core/clock';
import { levelOf, type AccessTables } from '../core/permissions';
import { EventQueue } from '../events/eventQueue';
import { describeCause } from '../hub/call';
import { type LogSink, noLog } from '../hub/logSink';
import type { RevokeReason } from '../hub/serverLink';
import type { Connection } from '../shell/connection';
import { META_NFC, META_PIN_LOCK, META_STAFF, META_STAFF_SYNC, META_TERMINAL, type Store } from '../store/store';
import { PinCheckMerger, sharedCheck } from '../staff/sharedCheck';
import { type SignInClosed, signInClosed } from '../staff/pinRules';
import { StaffSessions } from '../staff/session';
import { PinVerifier, type PinCheck } from '../staff/verifier';
import { createControlReporter, type ControlReporter } from './controlReporter';
import { deleteCreds, type DeviceCreds } from './creds';
import type { HubCall } from './hubCall';
import { ingestSnapshot, parseCardSettings, type DeviceState, type IngestedSnapshot } from './ingest';
import { applyReference, installSettings, type ReferenceDelta, type ReferenceMessage } from './reference';
import type { ReferenceData, StaffRow, TerminalInfo } from './snapshotRules';

export const SNAPSHOT_RETRY_MS = 3_000;

export type SyncFailureKind = 'network' | 'http' | 'response' | 'apply';

// What this file uses of the hub link.
export interface LinkPort {
  load(): Promise<void>;
  start(): void;
  stop(): void;
  readonly hasCache: boolean;
  readonly floorStale: boolean;
  readonly status: { connection: Connection; blocked: string | null; session: boolean };
  readonly lastFailure: { kind: SyncFailureKind } | null;
  readonly lastFailureLine: string | null;
  refreshSnapshot(): Promise<unknown | null>;
  subscribe(listener: (message: { kind: string }) => boolean | void): () => void;
  noteSession(present: boolean, reachedHub?: boolean): void;
  revoke(): Promise<void>;
  connectRealtime(): void;
  // A sign-in found the hub unreachable, or refused for the device clock.
  reportUnreachable?(): void;
  reportClockSkew?(): void;
  // Background work run after every cycle.
  onAfterTick?(job: () => Promise<void>): void;
}

// What the factory gets to build the link (the hub link's own options).
export interface LinkParts {
  store: Store;
  queue: EventQueue;
  clock: Clock;
  creds: DeviceCreds;
  session: StaffSessions;
  ingestSnapshot: (snapshot: unknown, timing: { sentAt: number; receivedAt: number }) => Promise<IngestedSnapshot>;
  applyReference: (delta: ReferenceDelta) => Promise<ReferenceMessage[]>;
  installReference: (reference: ReferenceData) => void;
  onRevoked: () => void;
  log: LogSink;
}

export type LinkFactory = (parts: LinkParts) => LinkPort;

export interface WireDeps {
  call: HubCall;
  makeLink: LinkFactory;
  now?: () => number;
  // The diagnostic log (the host's log file, or the browser's console).
  log?: LogSink;
}

export type { SignInClosed };

// Everything the shell needs of a linked device.
export interface LinkedDevice {
  store: Store;
  state: DeviceState;
  queue: EventQueue;
  clock: Clock;
  verifier: PinVerifier;
  sessions: StaffSessions;
  link: LinkPort;
  // Service-menu reports of restarts and exits, delivered after every cycle.
  reporter: ControlReporter;
  // Whether queued events failed to reach the store (they are then only in
  // memory); the listener hears every change.
  onQueueFailing(listener: (failing: boolean) => void): () => void;
  // Loads the cached staff, lock, card settings, session and the link's cache.
  load(): Promise<void>;
  // Sign-in: the shared check that keeps the hub session.
  signIn(pin: string): Promise<PinCheck>;
  // After a local sign-in: the hub session in the background (a device that
  // checks online only already has it).
  onLogin(pin: string): void;
  // A manager's (or any permission holder's) PIN: the employee id or null.
  approverFor(pin: string, permission: string): Promise<string | null>;
  // Whose PIN it is (adding a server to an order): the employee id or null.
  pinHolder(pin: string): Promise<string | null>;
  loginClosed(): SignInClosed;
  nameOf(employeeId: string): string;
  access(): AccessTables;
}

function parseJson<T>(raw: string | null, fallback: T): T {
  if (raw === null) return fallback;
  try {
    return JSON.parse(raw) as T;
  } catch {
    return fallback;
  }
}

export function wireDevice(store: Store, creds: DeviceCreds, deps: WireDeps): LinkedDevice {
  const now = deps.now ?? Date.now;
  const log = deps.log ?? noLog;
  const clock = new Clock(now);
  // A failed local write keeps the events in memory only: it is logged, shown
  // on the screen, and tried again after every link cycle until it succeeds.
  const queueListeners = new Set<(failing: boolean) => void>();
  let queueFailing = false;
  const setQueueFailing = (failing: boolean) => {
    if (failing === queueFailing) return;
    queueFailing = failing;
    for (const listener of [...queueListeners]) listener(failing);
  };
  const queue = new EventQueue(store, undefined, undefined, (error) => {
    log('error', `navbat: lokal yozuv xatosi: ${describeCause(error)}`);
    setQueueFailing(true);
  });
  const verifier = new PinVerifier({
    pinKey: creds.pinKey ?? null,
    persist: (lock) => store.setMeta(META_PIN_LOCK, JSON.stringify(lock)),
  });
  verifier.setServerClock(() => serverNow(now(), clock.offsetMs()));
  const state: DeviceState = {
    store,
    clock,
    verifier,
    creds,
    cardSettings: null,
    access: { overrides: {} },
    terminal: null,
    now,
  };
  // The link is made below; the sessions report to it through this reference.
  let link: LinkPort | null = null;
  const sessions = new StaffSessions({
    store,
    call: deps.call,
    baseUrl: creds.baseUrl,
    deviceToken: creds.deviceToken,
    verifier,
    clockOffset: () => clock.offsetMs(),
    now,
    events: {
      session: (present, reachedHub) => link?.noteSession(present, reachedHub),
      unreachable: () => link?.reportUnreachable?.(),
      clockSkew: () => link?.reportClockSkew?.(),
      revoked: () => link?.revoke(),
    },
  });
  link = deps.makeLink({
    store,
    queue,
    clock,
    creds,
    session: sessions,
    ingestSnapshot: (snapshot, timing) => ingestSnapshot(state, snapshot, timing),
    applyReference: (delta) => applyReference(state, delta),
    installReference: (reference) => installSettings(state, reference.sections),
    onRevoked: () => verifier.setStaff([]),
    log,
  });
  const theLink = link;
  const reporter = createControlReporter({ store, creds, call: deps.call, now, log });
  theLink.onAfterTick?.(() => reporter.flush());
  theLink.onAfterTick?.(async () => {
    if (queue.pending > 0) await queue.flush();
    if (queue.pending === 0) setQueueFailing(false);
  });
  const merger = new PinCheckMerger();
  const signInCheck = sharedCheck(verifier, (pin) => sessions.checkOnline(pin, true), merger);
  const confirmCheck = sharedCheck(verifier, (pin) => sessions.checkOnline(pin, false), merger);

  return {
    store,
    state,
    queue,
    clock,
    verifier,
    sessions,
    link: theLink,
    reporter,
    onQueueFailing(listener) {
      queueListeners.add(listener);
      return () => queueListeners.delete(listener);
    },
    async load() {
      const [staff, nfc, lock, synced, terminal] = await Promise.all([
        store.getMeta(META_STAFF),
        store.getMeta(META_NFC),
        store.getMeta(META_PIN_LOCK),
        store.getMeta(META_STAFF_SYNC),
        store.getMeta(META_TERMINAL),
      ]);
      verifier.setStaff(parseJson<StaffRow[]>(staff, []));
      verifier.restore(lock);
      const syncedAt = synced === null ? NaN : Number(synced);
      if (Number.isFinite(syncedAt)) verifier.restoreSyncedAt(syncedAt);
      state.cardSettings = parseCardSettings(nfc);
      state.terminal = parseJson<TerminalInfo | null>(terminal, null);
      await sessions.load();
      await theLink.load();
    },
    signIn: signInCheck,
    onLogin(pin) {
      if (verifier.canCheckLocally) sessions.login(pin);
    },
    async approverFor(pin, permission) {
      const answer = await confirmCheck(pin);
      if (!answer.ok) return null;
      return levelOf(state.access, answer.staff, permission) === 'allow' ? answer.staff.id : null;
    },
    async pinHolder(pin) {
      const answer = await confirmCheck(pin);
      return answer.ok ? answer.staff.id : null;
    },
    loginClosed: () =>
      signInClosed(
        theLink.status.blocked === 'clock-skew',
        clock.offsetMs(),
        verifier.canCheckLocally,
        theLink.status.connection === 'online',
      ),
    nameOf: (id) => verifier.byId(id)?.name ?? '',
    access: () => state.access,
  };
}

// ---- Linked start-up ----------------------------------------------------------------

export interface LoadingView {
  connection: Connection;
  failure?: { kind: SyncFailureKind; line: string | null };
}

export interface RunLinkedDeps extends WireDeps {
  drawLoading: (view: LoadingView) => void;
  // Draws the terminal shell for the linked device (boot, composition).
  drawShell: (device: LinkedDevice) => void | Promise<void>;
  // The link screen; with a reason, the banner saying why linking is needed again.
  showEnroll: (why: RevokeReason | null) => void;
  sleep?: (ms: number) => Promise<void>;
  onUnload?: (action: () => void) => void;
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// From known credentials to the signed-out shell. Never returns to the
// caller's flow: a revocation shows the link screen itself.
export async function runLinked(store: Store, creds: DeviceCreds, deps: RunLinkedDeps): Promise<LinkedDevice | null> {
  const sleep = deps.sleep ?? defaultSleep;
  const device = wireDevice(store, creds, deps);
  const { link, queue } = device;
  deps.onUnload?.(() => void queue.flush());
  let revoked = false;
  link.subscribe((message) => {
    if (message.kind !== 'revoked' || revoked) return;
    revoked = true;
    const why = (message as { reason?: RevokeReason }).reason ?? 'revoked';
    // The unsent queue stays in the store; only the credentials go.
    void deleteCreds(store).then(() => deps.showEnroll(why));
  });
  await device.load();
  while (!link.hasCache && !revoked) {
    deps.drawLoading({ connection: 'online' });
    if ((await link.refreshSnapshot()) !== null) break;
    if (revoked) break;
    const failure = link.lastFailure;
    deps.drawLoading({
      connection: 'no-hub',
      failure: failure ? { kind: failure.kind, line: link.lastFailureLine } : undefined,
    });
    await sleep(SNAPSHOT_RETRY_MS);
  }
  if (revoked) return null;
  if (link.floorStale) {
    deps.drawLoading({ connection: 'online' });
    await link.refreshSnapshot(); // a failure opens with the cache; the link retries
  }
  if (revoked) return null;
  await deps.drawShell(device);
  link.start();
  link.connectRealtime();
  return device;
}
