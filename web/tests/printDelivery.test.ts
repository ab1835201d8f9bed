import { beforeAll, describe, expect, it } from 'vitest';
import type { OrderLine, PosEvent } from '../src/core/events';
import type { StationRow } from '../src/core/kitchen';
import type { OrderMap, OrderState } from '../src/core/orders';
import type { PrintSpec } from '../src/core/print';
import type { TemplateRow } from '../src/core/printTemplate';
import { ApiError, type CallOptions, OfflineError, worthRetrying } from '../src/hub/call';
import { KitchenFallback } from '../src/print/kitchenFallback';
import { kitchenChanges } from '../src/print/kitchenWatch';
import { LocalPrintPort, createTcpTransport } from '../src/print/localPrint';
import { PENDING_MAX, REFUSED_RETRY_MS, type PendingLocalPrint, dueNow, withEntry } from '../src/print/pendingPrints';
import { printErrorOf } from '../src/print/printErrors';
import { type PrinterRow, localRefusal, pickOrder, receiptPrinterOf, splitAddress } from '../src/print/printers';
import { failuresTitle, printFailureOf, withFailure } from '../src/print/printNotices';
import { type PrintJob, PrintPort } from '../src/print/printPort';
import { settledState, stateText } from '../src/print/receiptPrint';
import { META_LOCAL_PRINTS, META_RECEIPT_PRINTER } from '../src/store/store';
import { memoryStore } from '../src/store/memoryStore';
import { textsFor } from '../src/i18n/texts';
import { useCore } from './coreFixture';

useCore();

const printer = (id: string, extra: Partial<PrinterRow> = {}): PrinterRow => ({
  id,
  name: id,
  station: false,
  ...extra,
});
const lan = (id: string, address = '192.168.1.203', extra: Partial<PrinterRow> = {}) =>
  printer(id, { connection: 'lan', address, ...extra });
const spec: PrintSpec = { template: 'receipt', lines: [{ text: 'Osh' }] };
const noLog = () => {};

// A hub reached through the page's own client: answers by "METHOD path", records bodies.
class Hub {
  readonly posts: { path: string; body: Record<string, unknown>; auth: CallOptions['auth'] }[] = [];
  constructor(private readonly answer: (method: string, path: string, body: Record<string, unknown>) => unknown) {}
  readonly call = async <T>(path: string, options: CallOptions): Promise<T> => {
    const method = options.method ?? 'GET';
    const body = (options.body ?? {}) as Record<string, unknown>;
    if (method === 'POST') this.posts.push({ path, body, auth: options.auth });
    const answer = this.answer(method, path, body);
    if (answer instanceof Error) throw answer;
    return answer as T;
  };
}

const jobOf = (body: Record<string, unknown>, status: PrintJob['status'] = 'queued'): PrintJob => ({
  id: String(body.id),
  printer_id: String(body.printer_id),
  kind: body.kind as PrintJob['kind'],
  status,
  attempts: 0,
  error: null,
  created_at: '2026-12-14T12:00:00Z',
  printed_at: null,
});

// A socket to a printer as the host gives it: records what was written, or fails with the host's text.
function printerSocket(fail?: string) {
  const written: { host: string; port: number; bytes: number }[] = [];
  const invoke = async (_command: string, args: Record<string, unknown> = {}) => {
    if (fail) throw new Error(fail);
    written.push({ host: String(args.host), port: Number(args.port), bytes: (args.bytes as number[]).length });
    return undefined as never;
  };
  return { written, tcp: createTcpTransport(invoke as never) };
}

describe('receipt printer', () => {
  const till = printer('till');
  const kitchen = printer('kitchen', { station: true });
  const bar = printer('bar');
  it.each([
    ['the owner’s choice for the device', [till, bar], 'bar', 'till', 'bar'],
    ['an unknown owner’s choice falls to the staff’s', [till, bar], 'gone', 'till', 'till'],
    ['two printers, none assigned, one a station’s', [till, kitchen], null, null, 'till'],
    ['two free printers, nothing chosen', [till, bar], null, null, null],
    ['a chosen printer that is gone', [till, bar], null, 'gone', null],
    ['no printers', [], 'till', 'till', null],
  ])('%s', (_, printers, assigned, chosen, expected) => {
    expect(receiptPrinterOf(printers, assigned, chosen)).toBe(expected);
  });

  it('lists station printers last', () => {
    expect(pickOrder([kitchen, till, bar]).map((p) => p.id)).toEqual(['till', 'bar', 'kitchen']);
  });
});

describe('printer addresses', () => {
  it.each([
    ['192.168.1.203', { host: '192.168.1.203', port: 9100 }],
    [' 192.168.1.203:9101 ', { host: '192.168.1.203', port: 9101 }],
    ['printer.local:1', { host: 'printer.local', port: 1 }],
    ['[::1]:65535', { host: '[::1]', port: 65535 }],
    ['', null],
    ['   ', null],
    [':9100', null],
    ['192.168.1.203:', null],
    ['192.168.1.203:0', null],
    ['192.168.1.203:99999', null],
    ['192.168.1.203:abc', null],
    ['192.168.1.203:91a', null],
  ])('%j', (address, expected) => {
    expect(splitAddress(address)).toEqual(expected);
  });

  it.each([
    ['LAN printer with an address', lan('p'), null],
    ['no connection named counts as LAN', printer('p', { address: '10.0.0.5' }), null],
    ['a printer cabled to the hub', printer('p', { connection: 'usb', address: '10.0.0.5' }), 'unsupported'],
    ['unknown printer', undefined, 'unsupported'],
    ['no address', lan('p', ''), 'no-address'],
    ['an address that does not split', lan('p', '10.0.0.5:x'), 'no-address'],
  ])('%s', (_, row, expected) => {
    expect(localRefusal(row)).toBe(expected);
  });
});

describe('hub errors while printing', () => {
  it.each([
    ['no answer', new OfflineError(), 'offline', true],
    ['server error', new ApiError(500, 'INTERNAL', 'x'), 'other', true],
    ['server unavailable', new ApiError(503, 'UNAVAILABLE', 'x'), 'other', true],
    ['session expired', new ApiError(401, 'UNAUTHORIZED', 'x'), 'session', true],
    ['training document', new ApiError(400, 'TRAINING_NO_PRINT', 'x'), 'training', false],
    ['bad request', new ApiError(400, 'VALIDATION', 'x'), 'other', false],
    ['forbidden', new ApiError(403, 'FORBIDDEN', 'x'), 'other', false],
    ['not found', new ApiError(404, 'NOT_FOUND', 'x'), 'other', false],
  ])('%s', (_, error, kind, retry) => {
    expect(printErrorOf(error).kind).toBe(kind);
    expect(worthRetrying(error)).toBe(retry);
  });
});

const entry = (jobId: string, extra: Partial<PendingLocalPrint> = {}): PendingLocalPrint => ({
  jobId,
  printerId: 'p',
  kind: 'kitchen',
  at: '2026-12-14T12:00:00.000Z',
  spec,
  ...extra,
});

describe('the pending list', () => {
  it('keeps every entry the hub has not accepted, replacing one with the same job id', () => {
    let list: PendingLocalPrint[] = [];
    for (let i = 0; i < 101; i++) list = withEntry(list, entry(`j${i}`))!;
    expect(list).toHaveLength(101);
    expect(list[0].jobId).toBe('j0');
    list = withEntry(list, entry('j5', { printerId: 'q' }))!;
    expect(list).toHaveLength(101);
    expect(list[5].printerId).toBe('q');
  });

  it('refuses a new entry when full, but still replaces', () => {
    const full = Array.from({ length: PENDING_MAX }, (_, i) => entry(`j${i}`));
    expect(withEntry(full, entry('new'))).toBeNull();
    expect(withEntry(full, entry('j1', { printerId: 'q' }))?.[1].printerId).toBe('q');
  });

  it.each([
    ['never refused', undefined, 0, true],
    ['refused a minute ago', '2026-12-14T12:00:00.000Z', 60_000, false],
    ['refused just under the slow schedule', '2026-12-14T12:00:00.000Z', REFUSED_RETRY_MS - 1, false],
    ['refused at the slow schedule', '2026-12-14T12:00:00.000Z', REFUSED_RETRY_MS, true],
  ])('offered to the hub: %s', (_, refusedAt, after, due) => {
    const now = Date.parse('2026-12-14T12:00:00.000Z') + after;
    expect(dueNow(entry('j', refusedAt ? { refusedAt } : {}), now)).toBe(due);
  });
});

describe('local printing', () => {
  it('writes to the printer, then keeps the entry until the hub accepts it', async () => {
    const store = memoryStore();
    const socket = printerSocket();
    const port = new LocalPrintPort(store, socket.tcp, noLog);
    const result = await port.print('job-1', lan('p', '192.168.1.203'), spec, 'prebill', { checkId: 'check-1' });
    expect(result).toEqual({ ok: true });
    expect(socket.written).toEqual([{ host: '192.168.1.203', port: 9100, bytes: expect.any(Number) }]);
    expect(socket.written[0].bytes).toBeGreaterThan(0);
    const [kept] = await port.pending();
    expect(kept).toMatchObject({ jobId: 'job-1', printerId: 'p', kind: 'prebill', sourceRef: 'check-1' });
    await port.settle(['job-1']);
    // An empty list is stored as no value.
    expect(await store.getMeta(META_LOCAL_PRINTS)).toBeNull();
  });

  it.each([
    ['a printer cabled to the hub', printer('p', { connection: 'usb', address: '10.0.0.5' }), undefined, 'unsupported'],
    ['an address whose port is not a number', lan('p', '10.0.0.5:x'), undefined, 'no-address'],
    ['a printer that does not answer', lan('p'), "printerga ulanib bo'lmadi: timed out", 'unreachable'],
  ])('%s: nothing kept', async (_, row, fail, reason) => {
    const store = memoryStore();
    const socket = printerSocket(fail);
    const result = await new LocalPrintPort(store, socket.tcp, noLog).print('job-1', row, spec);
    expect(result).toMatchObject({ ok: false, reason, ...(fail ? { error: fail } : {}) });
    expect(socket.written).toEqual([]);
    expect(await store.getMeta(META_LOCAL_PRINTS)).toBeNull();
  });

  it('prints nothing more once the hub has left a full list unaccepted', async () => {
    const store = memoryStore();
    const full = Array.from({ length: PENDING_MAX }, (_, i) => entry(`j${i}`));
    await store.setMeta(META_LOCAL_PRINTS, JSON.stringify(full));
    const socket = printerSocket();
    const result = await new LocalPrintPort(store, socket.tcp, noLog).print('new', lan('p'), spec);
    expect(result).toMatchObject({ ok: false, reason: 'pending-full' });
    expect(socket.written).toEqual([]);
  });
});

const station = (id: string, printerId: string | null, extra: Partial<StationRow> = {}): StationRow => ({
  id,
  name: { uz: `Sex ${id}` },
  printer_id: printerId,
  fallback_printer_id: null,
  ...extra,
});

const line = (lineId: string, prepStationId: string | undefined, status: OrderLine['status']): OrderLine =>
  ({
    lineId,
    menuItemId: `m-${lineId}`,
    name: `Taom ${lineId}`,
    unitPrice: 1000,
    taxRateBp: 0,
    qty: 1,
    status,
    checkId: 'c1',
    ...(prepStationId ? { prepStationId } : {}),
  }) as OrderLine;

const order = (lines: OrderLine[]): OrderState =>
  ({
    orderId: 'o1',
    checks: [{ checkId: 'c1', status: 'open' }],
    tableIds: ['t1'],
    guestCount: 2,
    openedAt: 0,
    servers: ['w1'],
    lines,
    orderNumber: '0147',
    calc: { taxRateBp: 1200, taxInclusive: true, serviceChargeBp: 0, cashRoundingUnit: 100000 },
  }) as unknown as OrderState;

const firedEvent: PosEvent = {
  id: 'fired-1',
  type: 'order.fired',
  aggregate_type: 'order',
  aggregate_id: 'o1',
  occurred_at: '2026-12-14T12:00:00.000Z',
  payload: { line_ids: ['l1', 'l2', 'l3'] },
  idempotency_key: 'k1',
};

function fallbackWith(opts: {
  hub: Hub;
  local: LocalPrintPort | null;
  delivery?: string | null;
  printers: PrinterRow[];
  stations: StationRow[];
  staff?: string | null;
  now?: () => number;
}) {
  return new KitchenFallback({
    call: opts.hub.call,
    staffToken: () => (opts.staff === undefined ? 'staff-token' : opts.staff),
    deviceToken: 'device-token',
    delivery: () => opts.delivery ?? 'relay',
    stations: () => opts.stations,
    printers: () => opts.printers,
    passPrinterId: () => null,
    templates: () => [],
    training: () => false,
    tableOf: () => 'T5',
    nameOf: () => 'Aziza',
    local: opts.local,
    log: noLog,
    now: opts.now ?? (() => Date.parse('2026-12-14T12:00:00.000Z')),
  });
}

describe('kitchen paper from the terminal', () => {
  const before = order([line('l1', 'hot', 'new'), line('l2', 'cold', 'new'), line('l3', undefined, 'new')]);
  const after = order([line('l1', 'hot', 'sent'), line('l2', 'cold', 'sent'), line('l3', undefined, 'sent')]);
  let sendings: ReturnType<typeof kitchenChanges>['sendings'];
  beforeAll(() => {
    sendings = kitchenChanges({ o1: before }, { o1: after }, [firedEvent]).sendings;
  });
  const printers = [lan('p-hot', '10.0.0.7'), printer('p-cold', { connection: 'usb', station: true })];
  const stations = [station('hot', 'p-hot'), station('cold', 'p-cold')];

  it('a sending names the dishes it sent, dishes without a station included', () => {
    expect(sendings).toHaveLength(1);
    expect(sendings[0].lineIds).toEqual(['l1', 'l2', 'l3']);
  });

  it('does nothing when the sending’s own push reached the hub', async () => {
    const hub = new Hub(() => ({}));
    const socket = printerSocket();
    const local = new LocalPrintPort(memoryStore(), socket.tcp, noLog);
    const result = await fallbackWith({ hub, local, printers, stations }).onFired(sendings[0], true);
    expect(result).toEqual({ printed: 0, failed: [] });
    expect(socket.written).toEqual([]);
  });

  it('prints what it can reach when the push did not reach the hub, and names the rest', async () => {
    const hub = new Hub(() => new OfflineError());
    const store = memoryStore();
    const socket = printerSocket();
    const local = new LocalPrintPort(store, socket.tcp, noLog);
    const result = await fallbackWith({ hub, local, printers, stations }).onFired(sendings[0], false);
    expect(result.printed).toBe(1);
    expect(result.failed).toEqual([{ stationId: 'cold', name: 'Sex cold', reason: 'no-printer' }]);
    expect(socket.written.map((w) => w.host)).toEqual(['10.0.0.7']);
    const pending = await local.pending();
    expect(pending.map((p) => p.kind)).toEqual(['kitchen']);
    expect(hub.posts).toEqual([]);
  });

  it('in a plain browser names every station the hub did not get', async () => {
    const hub = new Hub(() => new OfflineError());
    const result = await fallbackWith({ hub, local: null, printers, stations }).onFired(sendings[0], false);
    expect(result.printed).toBe(0);
    expect(result.failed.map((f) => [f.name, f.reason])).toEqual([
      ['Sex hot', 'no-local'],
      ['Sex cold', 'no-local'],
    ]);
  });

  it('terminal first: a ticket that does not print goes to the hub’s queue with its kitchen key', async () => {
    const hub = new Hub((_, __, body) => jobOf(body));
    const local = new LocalPrintPort(memoryStore(), printerSocket("printerga ulanib bo'lmadi: refused").tcp, noLog);
    const fallback = fallbackWith({ hub, local, delivery: 'pos', printers, stations });
    const result = await fallback.onFired(sendings[0], true);
    expect(result.failed.map((f) => f.name)).toEqual(['Sex cold']);
    expect(hub.posts).toHaveLength(1);
    const body = hub.posts[0].body;
    expect(body.kind).toBe('kitchen');
    expect(body.idempotency_key).toBe(`kitchen:${body.id}`);
    expect(body.printed_locally).toBeUndefined();
  });
});

describe('what a tap took back from the kitchen', () => {
  const sent = order([line('l1', 'hot', 'sent'), line('l2', 'hot', 'sent'), line('l3', 'hot', 'new')]);
  const event = (type: string, payload: Record<string, unknown> = {}): PosEvent => ({
    ...firedEvent,
    id: `${type}-1`,
    type,
    payload,
  });
  it.each([
    ['a sent dish voided', event('order.line_voided', { line_id: 'l2', stage: 'post_send' }), ['l2'], false],
    ['a dish never sent', event('order.line_voided', { line_id: 'l3', stage: 'pre_send' }), [], false],
    ['the whole order', event('order.cancelled'), ['l1', 'l2'], true],
  ])('%s', (_, e, lineIds, wholeOrder) => {
    const voided = (l: OrderLine) => (lineIds.includes(l.lineId) ? { ...l, status: 'voided' as const } : l);
    const after: OrderMap = e.type === 'order.cancelled' ? {} : { o1: { ...sent, lines: sent.lines.map(voided) } };
    const { cancellings } = kitchenChanges({ o1: sent }, after, [e]);
    expect(cancellings.map((c) => [c.lines.map((l) => l.lineId), c.wholeOrder])).toEqual(
      lineIds.length ? [[lineIds, wholeOrder]] : [],
    );
  });

  it('prints the cancellation ticket under the hub’s key when the hub did not get the void', async () => {
    const e = event('order.line_voided', { line_id: 'l1', stage: 'post_send', reason: 'reasonQualityIssue' });
    const after = {
      o1: { ...sent, lines: sent.lines.map((l) => (l.lineId === 'l1' ? { ...l, status: 'voided' as const } : l)) },
    };
    const [cancelling] = kitchenChanges({ o1: sent }, after, [e]).cancellings;
    const local = new LocalPrintPort(memoryStore(), printerSocket().tcp, noLog);
    const fallback = fallbackWith({
      hub: new Hub(() => new OfflineError()),
      local,
      printers: [lan('p-hot')],
      stations: [station('hot', 'p-hot')],
    });
    expect(await fallback.onVoided(cancelling, false)).toEqual({ printed: 1, failed: [] });
    const [kept] = await local.pending();
    expect(kept.key).toBe(`voidprint:void:${e.id}:hot`);
  });
});

describe('reporting local prints', () => {
  async function pendingStore(...jobIds: string[]) {
    const store = memoryStore();
    await store.setMeta(META_LOCAL_PRINTS, JSON.stringify(jobIds.map((id) => entry(id))));
    return store;
  }

  it.each([
    ['accepted', () => ({}), 0, 0],
    ['503: kept for the next cycle', () => new ApiError(503, 'UNAVAILABLE', 'x'), 1, 0],
    ['no answer: kept for the next cycle', () => new OfflineError(), 1, 0],
    ['403: kept, marked refused, shown', () => new ApiError(403, 'FORBIDDEN', 'revoked'), 1, 1],
  ])('%s', async (_, answer, left, refused) => {
    const store = await pendingStore('j1');
    const hub = new Hub(answer);
    const local = new LocalPrintPort(store, printerSocket().tcp, noLog);
    const result = await fallbackWith({ hub, local, printers: [], stations: [] }).flush();
    expect(result.refused).toBe(refused);
    expect(await local.pending()).toHaveLength(left);
    expect(hub.posts[0].body).toMatchObject({ id: 'j1', printed_locally: true, idempotency_key: 'kitchen:j1' });
  });

  it('a refused entry waits for the slow schedule, then goes again and leaves when accepted', async () => {
    const store = await pendingStore('j1');
    let now = Date.parse('2026-12-14T12:00:00.000Z');
    let refuse = true;
    const hub = new Hub(() => (refuse ? new ApiError(403, 'FORBIDDEN', 'x') : {}));
    const local = new LocalPrintPort(store, printerSocket().tcp, noLog, () => now);
    const fallback = fallbackWith({ hub, local, printers: [], stations: [], now: () => now });
    await fallback.flush();
    await fallback.flush();
    expect(hub.posts).toHaveLength(1);
    now += REFUSED_RETRY_MS;
    refuse = false;
    expect(await fallback.flush()).toEqual({ settled: 1, refused: 0 });
    expect(hub.posts).toHaveLength(2);
    expect(await local.pending()).toEqual([]);
  });

  it('keeps the entries without anyone to report them as', async () => {
    const store = await pendingStore('j1');
    const hub = new Hub(() => ({}));
    const local = new LocalPrintPort(store, printerSocket().tcp, noLog);
    await fallbackWith({ hub, local, printers: [], stations: [], staff: null }).flush();
    expect(hub.posts).toEqual([]);
    expect(await local.pending()).toHaveLength(1);
  });
});

function portWith(
  hub: Hub,
  templates: TemplateRow[] = [],
  extra: Partial<ConstructorParameters<typeof PrintPort>[0]> = {},
) {
  let n = 0;
  return new PrintPort({
    call: hub.call,
    staffToken: () => 'staff-token',
    deviceToken: 'device-token',
    printers: () => [lan('till')],
    assigned: () => null,
    delivery: () => 'relay',
    templates: () => templates,
    store: memoryStore(),
    local: null,
    newId: () => `job-${++n}`,
    log: noLog,
    sleep: async () => {},
    ...extra,
  });
}

describe('the print port', () => {
  it('a template with three copies makes three jobs, the screen follows the first', async () => {
    const hub = new Hub((_, __, body) => jobOf(body));
    const rows: TemplateRow[] = [{ kind: 'prebill', printer_id: null, station_id: null, config: { copies: 3 } }];
    const result = await portWith(hub, rows).print(() => ({ ...spec, template: 'prebill' }), 'prebill', 'check-1');
    expect(hub.posts.map((p) => p.body.id)).toEqual(['job-1', 'job-2', 'job-3']);
    expect(hub.posts.every((p) => p.body.source_ref === 'check-1' && p.body.kind === 'prebill')).toBe(true);
    expect(result).toMatchObject({ ok: true, job: { id: 'job-1' } });
  });

  it('gives the document builder the printer’s template', async () => {
    const hub = new Hub((_, __, body) => jobOf(body));
    const rows: TemplateRow[] = [{ kind: 'receipt', printer_id: 'till', station_id: null, config: { cut: false } }];
    let seen: boolean | undefined;
    await portWith(hub, rows).print((template) => {
      seen = template?.cut;
      return spec;
    });
    expect(seen).toBe(false);
  });

  it('no receipt printer: asks to pick one, and remembers the pick', async () => {
    const store = memoryStore();
    const hub = new Hub((_, __, body) => jobOf(body));
    const port = portWith(hub, [], { printers: () => [lan('a'), lan('b')], store });
    expect(await port.print(spec)).toMatchObject({ ok: false, error: { kind: 'no-printer' } });
    await port.setReceiptPrinter('b');
    expect(await store.getMeta(META_RECEIPT_PRINTER)).toBe('b');
    expect(await port.print(spec)).toMatchObject({ ok: true, job: { printer_id: 'b' } });
  });

  it('hub offline with a LAN printer: prints here under the same id, shown done at once', async () => {
    const store = memoryStore();
    const socket = printerSocket();
    const local = new LocalPrintPort(store, socket.tcp, noLog);
    const hub = new Hub(() => new OfflineError());
    const port = portWith(hub, [], { local });
    const result = await port.print(spec);
    expect(result).toMatchObject({ ok: true, job: { id: 'job-1', status: 'done' } });
    expect(await port.settle('job-1')).toMatchObject({ status: 'done' });
    expect(socket.written[0].port).toBe(9100);
    expect((await local.pending()).map((e) => e.jobId)).toEqual(['job-1']);
  });

  it('hub offline in a plain browser: the offline error', async () => {
    const result = await portWith(new Hub(() => new OfflineError())).print(spec);
    expect(result).toMatchObject({ ok: false, error: { kind: 'offline' } });
  });

  it('follows a job until it is final', async () => {
    const states: PrintJob['status'][] = ['queued', 'printing', 'done'];
    let polls = 0;
    const hub = new Hub((method, _, body) =>
      method === 'GET'
        ? { jobs: [jobOf({ id: 'job-1', printer_id: 'till', kind: 'receipt' }, states[polls++])] }
        : jobOf(body),
    );
    expect(await portWith(hub).settle('job-1')).toMatchObject({ status: 'done' });
    expect(polls).toBe(3);
  });

  it('stops following when the time is up and answers the last state seen', async () => {
    let now = 0;
    const hub = new Hub(() => {
      now += 1_000;
      return { jobs: [jobOf({ id: 'job-1', printer_id: 'till', kind: 'receipt' }, 'queued')] };
    });
    const job = await portWith(hub, [], { now: () => now }).settle('job-1', 4_000);
    expect(job).toMatchObject({ status: 'queued' });
    expect(now).toBe(4_000);
  });

  it('retry and another printer both reroute the job', async () => {
    const hub = new Hub((_, __, body) => ({ ...jobOf({ id: 'job-1', printer_id: body.printer_id, kind: 'receipt' }) }));
    const port = portWith(hub);
    await port.retry('job-1', 'till');
    await port.reroute('job-1', 'bar');
    await port.cancel('job-1');
    expect(hub.posts.map((p) => [p.path, p.body])).toEqual([
      ['/print-jobs/job-1/reroute', { printer_id: 'till' }],
      ['/print-jobs/job-1/reroute', { printer_id: 'bar' }],
      ['/print-jobs/job-1/cancel', {}],
    ]);
  });
});

describe('receipt print states', () => {
  const uz = textsFor('uz');
  const t = (key: string) => uz.t(key);
  const sent = jobOf({ id: 'j', printer_id: 'till', kind: 'receipt' });
  it.each([
    ['printed', { ...sent, status: 'done' }, [], 'Chek chiqdi'],
    [
      'printed, paper low',
      { ...sent, status: 'done', printer_status: 'paper_low' },
      [],
      'Chek chiqdi · Printerda qogʻoz kam qoldi',
    ],
    [
      'failed, out of paper (the printer row says so)',
      { ...sent, status: 'failed' },
      [lan('till', '10.0.0.1', { status: 'paper_out' })],
      'Chek chiqmadi. Printer yoniqligi va qogʻozini tekshiring · Printerda qogʻoz tugagan',
    ],
    [
      'still queued when the time is up',
      { ...sent, status: 'queued' },
      [],
      'Chek chiqmadi. Printer yoniqligi va qogʻozini tekshiring',
    ],
  ] as const)('%s', (_, seen, printers, text) => {
    expect(stateText(settledState(sent, seen as PrintJob, printers as readonly PrinterRow[]), t)).toBe(text);
  });

  it.each([
    ['training', 'Oʻquv rejimi — chek chop etilmaydi'],
    ['offline', 'Server bilan aloqa yoʻq — chek chop etilmadi'],
    ['other', 'Chek chiqmadi. Printer yoniqligi va qogʻozini tekshiring'],
  ] as const)('error %s', (error, text) => {
    expect(stateText({ kind: 'error', error }, t)).toBe(text);
  });
});

describe('print failures the hub announces', () => {
  const message = (payload: Record<string, unknown>) => ({ type: 'print.job_updated', seq: null, payload });
  it.each([
    [
      'failed',
      { job_id: 'j1', status: 'failed', error: 'printer offline', kind: 'receipt' },
      { jobId: 'j1', expired: false },
    ],
    ['expired', { job_id: 'j1', status: 'failed', error: 'expired after 30 min', kind: 'kitchen' }, { expired: true }],
    ['done is not a failure', { job_id: 'j1', status: 'done' }, null],
    ['no job id', { status: 'failed' }, null],
  ])('%s', (_, payload, expected) => {
    const failure = printFailureOf(message(payload));
    if (expected === null) expect(failure).toBeNull();
    else expect(failure).toMatchObject(expected);
  });

  it('keeps the last five, one per job, and titles them by kind', () => {
    let list = [printFailureOf(message({ job_id: 'r', status: 'failed', kind: 'receipt' }))!];
    expect(failuresTitle(list)).toBe('printJobFailed');
    list = withFailure(list, list[0]);
    expect(list).toHaveLength(1);
    for (let i = 0; i < 6; i++)
      list = withFailure(list, printFailureOf(message({ job_id: `k${i}`, status: 'failed' }))!);
    expect(list.map((f) => f.jobId)).toEqual(['k1', 'k2', 'k3', 'k4', 'k5']);
    expect(failuresTitle(list)).toBe('kitchenNotPrinted');
  });
});
