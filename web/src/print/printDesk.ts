// Printing for a linked terminal, built once: the print port the screens use,
// the local port (only inside the native host), the kitchen fallback that
// watches every tap's events, the report of local prints before each cycle's
// push, and the notices. The delivery follows the snapshot, the reference
// updates and the hub's live message.
import { type StationRow } from '../core/kitchen';
import type { PosEvent } from '../core/events';
import type { OrderMap, OrderState } from '../core/orders';
import { uuidv7 } from '../core/ids';
import type { LinkedDevice } from '../device/linked';
import type { HostBridge } from '../host/bridge';
import { type CallOptions, call, describeCause } from '../hub/call';
import type { LogSink } from '../hub/logSink';
import type { RealtimeMessage } from '../hub/realtime';
import type { ServerLink } from '../hub/serverLink';
import type { EventSink, OpenOrders } from '../orders/openOrders';
import { META_PRINTERS, META_STATIONS } from '../store/store';
import { KitchenFallback } from './kitchenFallback';
import { type Cancelling, type Sending, kitchenChanges } from './kitchenWatch';
import { LocalPrintPort, createTcpTransport } from './localPrint';
import { PrintNotices, deliveryOf, printFailureOf } from './printNotices';
import { PrintPort } from './printPort';
import type { PrinterRow } from './printers';

export interface PrintDesk {
  port: PrintPort;
  notices: PrintNotices;
  // Whether this terminal can write to a printer itself (inside the host).
  printsHere: boolean;
  // The queue the open orders push to, watched for the kitchen's paper.
  sink(queue: EventSink): EventSink;
  // Follows the open orders (what each tap changed) and the link; stops with the result.
  start(orders: OpenOrders): () => void;
}

const parseRows = <T>(raw: string | null): T[] => {
  try {
    const rows: unknown = raw === null ? [] : JSON.parse(raw);
    return Array.isArray(rows) ? (rows as T[]) : [];
  } catch {
    return [];
  }
};

export function linkedPrintDesk(
  device: LinkedDevice,
  link: ServerLink,
  host: HostBridge | null,
  tableOf: (order: OrderState) => string | null,
  log: LogSink,
): PrintDesk {
  const { store, state } = device;
  const creds = state.creds;
  let printers: PrinterRow[] = [];
  let stations: StationRow[] = [];
  let delivery: string | null = null;
  const readRows = async () => {
    const [p, s] = await Promise.all([store.getMeta(META_PRINTERS), store.getMeta(META_STATIONS)]);
    printers = parseRows<PrinterRow>(p);
    stations = parseRows<StationRow>(s);
  };
  const hubCall = <T>(path: string, options: CallOptions) => call<T>(creds.baseUrl, path, options);
  const staffToken = () => device.sessions.token();
  // The hub's latest word, by realtime or by a reference update, whichever came last.
  const currentDelivery = () => state.terminal?.printDelivery ?? delivery;
  const local = host ? new LocalPrintPort(store, createTcpTransport(host.invoke.bind(host)), log) : null;
  const templates = () => link.printTemplates();
  const port = new PrintPort({
    call: hubCall,
    staffToken,
    deviceToken: creds.deviceToken,
    printers: () => printers,
    assigned: () => state.terminal?.receiptPrinterId ?? null,
    delivery: currentDelivery,
    templates,
    store,
    local,
    newId: () => uuidv7(),
    log,
  });
  const fallback = new KitchenFallback({
    call: hubCall,
    staffToken,
    deviceToken: creds.deviceToken,
    delivery: currentDelivery,
    stations: () => stations,
    printers: () => printers,
    passPrinterId: () => state.terminal?.passPrinterId ?? null,
    templates,
    training: () => !!state.terminal?.trainingEnabledAt,
    tableOf,
    nameOf: (id) => device.nameOf(id) || null,
    local,
    log,
  });
  const notices = new PrintNotices();
  // What was printed here reaches the hub before the events that caused it.
  link.onBeforeTick(async () => notices.refusedCount((await fallback.flush()).refused));

  // The open orders just before and just after the latest change: a tap sets
  // its next state and pushes its events in one go.
  let before: OrderMap = {};
  let after: OrderMap = {};

  // Whether each event's own push reached the hub: the link sends at once,
  // then the queue tells which are still waiting. In terminal-first delivery
  // the terminal prints without waiting.
  async function reached(events: readonly PosEvent[]): Promise<Set<string>> {
    const ids = events.map((e) => e.id);
    if (currentDelivery() === 'pos') return new Set(ids);
    await link.sync();
    const waiting = new Set(await link.notYetTaken(ids));
    return new Set(ids.filter((id) => !waiting.has(id)));
  }

  async function paper(sendings: Sending[], cancellings: Cancelling[]): Promise<void> {
    const hub = await reached([...sendings, ...cancellings].map((c) => c.event));
    for (const sending of sendings) {
      notices.stationsFailed((await fallback.onFired(sending, hub.has(sending.event.id))).failed);
    }
    for (const cancelling of cancellings) {
      notices.stationsFailed((await fallback.onVoided(cancelling, hub.has(cancelling.event.id))).failed);
    }
  }

  function watch(events: readonly PosEvent[]): void {
    const { sendings, cancellings } = kitchenChanges(before, after, events);
    if (sendings.length + cancellings.length === 0) return;
    paper(sendings, cancellings).catch((error: unknown) =>
      log('error', `oshxona: zaxira chop xatosi: ${describeCause(error)}`),
    );
  }

  const onRealtime = (message: RealtimeMessage) => {
    const failure = printFailureOf(message);
    if (failure) notices.jobFailed(failure);
    const changed = deliveryOf(message);
    if (!changed) return;
    delivery = changed;
    if (state.terminal) state.terminal = { ...state.terminal, printDelivery: changed };
  };

  return {
    port,
    notices,
    printsHere: local !== null,
    sink: (queue) => ({
      push: (...events) => {
        queue.push(...events);
        watch(events);
      },
      get pushed() {
        return queue.pushed;
      },
    }),
    start(orders) {
      before = after = orders.orders;
      void readRows().catch(() => {});
      void port.load().catch(() => {});
      const stops = [
        orders.subscribe((next) => {
          before = after;
          after = next;
        }),
        link.watchRealtime(onRealtime),
        link.subscribe((message) => {
          if (message.kind === 'printers' || message.kind === 'snapshot') void readRows().catch(() => {});
        }),
      ];
      return () => stops.forEach((stop) => stop());
    },
  };
}
