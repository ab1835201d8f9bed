// Tells the hub who restarted or closed this terminal from the service menu.
// The report is stored before anything is sent, so it survives the restart or
// exit that follows; the link delivers what is left after every cycle. These
// events never enter the main queue, which needs a staff session: they travel
// with the device's own authentication.
import { type AppControlAction, appControlEvent, type PosEvent } from '../core/events';
import { idempotencyKey, type RandomBytes } from '../core/ids';
import { ApiError, describeCause, worthRetrying } from '../hub/call';
import { SYNC_EVENTS_PATH } from '../hub/endpoints';
import { type PushPlan, planPush } from '../hub/syncRules';
import { type LogSink, noLog } from '../hub/logSink';
import { storedList } from '../shell/controlLog';
import { META_APP_CONTROL_PENDING, type Store } from '../store/store';
import type { HubCall } from './hubCall';

export const MAX_PENDING = 50;
// A restart or exit waits at most this long for the report.
export const REPORT_WAIT_MS = 2_000;
export const SERVICE_MENU_PERMISSION = 'pos.service_menu';
const AUTHORIZE_PATH = '/auth/authorize';

export interface ControlReporter {
  // Completes within about REPORT_WAIT_MS and never fails.
  report(action: AppControlAction, managerId: string, pin?: string): Promise<void>;
  // Sends the pending reports; a call while one runs joins it.
  flush(): Promise<void>;
}

export interface ControlReporterOptions {
  store: Pick<Store, 'getMeta' | 'setMeta'>;
  creds: { baseUrl: string; deviceId: string; deviceToken: string };
  call: HubCall;
  now?: () => number;
  random?: RandomBytes;
  log?: LogSink;
}

type Pending = PosEvent & { payload: Record<string, unknown> };

function pendingOf(raw: string | null): Pending[] {
  return storedList(raw).filter(
    (e): e is Pending =>
      typeof e === 'object' &&
      e !== null &&
      typeof (e as { id?: unknown }).id === 'string' &&
      typeof (e as { payload?: unknown }).payload === 'object' &&
      (e as { payload?: unknown }).payload !== null,
  );
}

export function createControlReporter(options: ControlReporterOptions): ControlReporter {
  const { store, creds, call } = options;
  const now = options.now ?? Date.now;
  const log = options.log ?? noLog;
  const auth = { device: creds.deviceToken };
  // Every change of the stored list runs after the previous one, reading it anew.
  let edits: Promise<unknown> = Promise.resolve();
  let running: Promise<void> | null = null;

  function edit(change: (list: Pending[]) => Pending[]): Promise<void> {
    const next = edits.then(async () => {
      const list = change(pendingOf(await store.getMeta(META_APP_CONTROL_PENDING))).slice(-MAX_PENDING);
      await store.setMeta(META_APP_CONTROL_PENDING, list.length === 0 ? null : JSON.stringify(list));
    });
    edits = next.catch(() => {});
    return next;
  }

  // The hub records the manager as proven when it confirms the PIN itself.
  async function prove(eventId: string, pin: string): Promise<void> {
    let answer: unknown;
    try {
      answer = await call(creds.baseUrl, AUTHORIZE_PATH, {
        method: 'POST',
        auth,
        body: { permission: SERVICE_MENU_PERMISSION, pin, scope: { aggregate_id: creds.deviceId } },
      });
    } catch {
      return; // offline, wrong PIN, no permission: the report goes as a claim
    }
    const { authorization_token: token, authorized_by: by } = (answer ?? {}) as Record<string, unknown>;
    if (typeof token !== 'string' || typeof by !== 'string') return;
    await edit((list) =>
      list.map((e) =>
        e.id === eventId ? { ...e, payload: { ...e.payload, authorization_token: token, manager_employee_id: by } } : e,
      ),
    );
  }

  async function flushOnce(): Promise<void> {
    await edits;
    const sent = pendingOf(await store.getMeta(META_APP_CONTROL_PENDING));
    if (sent.length === 0) return;
    let answer: unknown;
    try {
      answer = await call(creds.baseUrl, SYNC_EVENTS_PATH, {
        method: 'POST',
        auth,
        body: { device_id: creds.deviceId, events: sent },
        headers: { 'X-Idempotency-Key': idempotencyKey(now(), options.random) },
      });
    } catch (error) {
      // Kept while there was no answer, or one worth trying again (5xx, 401).
      if (!(error instanceof ApiError) || worthRetrying(error)) return;
      // Sending them again would fail the same way. Reports added meanwhile stay.
      log('warn', `boshqaruv hisobotlari tashlab yuborildi (${sent.length}): ${describeCause(error)}`);
      const dropped = new Set(sent.map((e) => e.id));
      await edit((list) => list.filter((e) => !dropped.has(e.id)));
      return;
    }
    // The hub records such events and refuses none for business reasons: every
    // id it accepted or rejected leaves the list (a rejected one would be
    // rejected again). An answer that cannot be read removes nothing.
    let plan: PushPlan;
    try {
      plan = planPush(answer, sent);
    } catch {
      log('warn', 'boshqaruv hisobotlari: hub javobi oʻqilmadi');
      return;
    }
    const decided = new Set([...plan.ackIds, ...plan.heldIds, ...plan.keptIds]);
    await edit((list) => list.filter((e) => !decided.has(e.id)));
  }

  const reporter: ControlReporter = {
    flush() {
      running ??= flushOnce()
        .catch((error: unknown) => log('error', `boshqaruv hisobotlari yuborilmadi: ${describeCause(error)}`))
        .finally(() => {
          running = null;
        });
      return running;
    },

    async report(action, managerId, pin) {
      const event = appControlEvent(creds.deviceId, action, managerId, now(), options.random) as Pending;
      try {
        await edit((list) => [...list, event]);
      } catch (error) {
        log('error', `boshqaruv hisoboti saqlanmadi: ${describeCause(error)}`);
        return;
      }
      const delivery = (async () => {
        if (pin) await prove(event.id, pin).catch(() => {}); // unproven, it still goes
        await reporter.flush();
      })().catch(() => {});
      let timer: ReturnType<typeof setTimeout> | undefined;
      const waited = new Promise<void>((resolve) => (timer = setTimeout(resolve, REPORT_WAIT_MS)));
      await Promise.race([delivery, waited]);
      clearTimeout(timer);
    },
  };
  return reporter;
}
