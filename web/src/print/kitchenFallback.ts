// The kitchen's paper when the hub cannot print it: after a sending or a
// cancellation whose own push did not reach the hub (or always, in
// terminal-first delivery), the terminal plans the very tickets the hub would
// plan and prints them on the LAN printers itself. Stations that got no paper
// are answered by name: a station without a ticket must never look like a
// station without work. Nothing here holds up the order.
import type { OrderState } from '../core/orders';
import {
  type StationRow,
  kitchenPrintKey,
  passPrintKey,
  planKitchenTickets,
  planPassTicket,
  planVoidTickets,
} from '../core/kitchen';
import type { PrintSpec } from '../core/print';
import type { TemplateRow } from '../core/printTemplate';
import { type Auth, type CallOptions, describeCause, worthRetrying } from '../hub/call';
import type { LogSink } from '../hub/logSink';
import type { Cancelling, Sending } from './kitchenWatch';
import type { LocalPrintPort } from './localPrint';
import { dueNow, reportBody } from './pendingPrints';
import { type PrinterRow, localRefusal } from './printers';
import { PRINT_JOBS_PATH } from './printPort';

// The pass as a station in the list of stations that got no paper.
export const PASS_STATION = { stationId: 'pass', name: 'Razdacha' };

export type StationFailure = 'no-printer' | 'no-local' | 'unsupported' | 'no-address' | 'unreachable' | 'pending-full';

export interface FailedStation {
  stationId: string;
  name: string;
  reason: StationFailure | string;
}

export interface FallbackResult {
  printed: number;
  failed: FailedStation[];
}

export interface FlushResult {
  settled: number;
  // Entries the hub refused, kept for the slow schedule.
  refused: number;
}

export interface KitchenFallbackDeps {
  call: <T>(path: string, options: CallOptions) => Promise<T>;
  staffToken: () => string | null;
  deviceToken: string;
  delivery: () => string | null;
  stations: () => StationRow[];
  printers: () => PrinterRow[];
  passPrinterId: () => string | null;
  templates: () => TemplateRow[];
  training: () => boolean;
  // The printed parts of the order: table label, server's name.
  tableOf: (order: OrderState) => string | null;
  nameOf: (employeeId: string) => string | null;
  local: LocalPrintPort | null;
  log: LogSink;
  now?: () => number;
}

interface Ticket {
  jobId: string;
  key: string;
  printerId: string;
  spec: PrintSpec;
  pass: boolean;
  station: { stationId: string; name: string };
}

const NOTHING: FallbackResult = { printed: 0, failed: [] };

const hhmm = (ms: number) => {
  const d = new Date(ms);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
};

export class KitchenFallback {
  private readonly now: () => number;

  constructor(private readonly deps: KitchenFallbackDeps) {
    this.now = deps.now ?? Date.now;
  }

  // Whether to act: the hub did not get the sending, or the terminal prints first.
  private acts(reachedHub: boolean): boolean {
    return !reachedHub || this.deps.delivery() === 'pos';
  }

  private facts(order: OrderState) {
    const printers = this.deps.printers();
    // Without the host every printer counts as reachable, so that the planner
    // names every station that gets no paper from this terminal.
    const reachable = printers.filter((p) => !this.deps.local || !localRefusal(p)).map((p) => p.id);
    const table = order.takeaway ? null : this.deps.tableOf(order);
    const server = order.servers[0] ? this.deps.nameOf(order.servers[0]) : null;
    return {
      locale: 'uz' as const,
      stations: this.deps.stations(),
      printers: printers.map((p) => ({ id: p.id })),
      reachable,
      templates: this.deps.templates(),
      takeaway: order.takeaway !== undefined,
      orderNo: order.orderNumber ?? '',
      time: hhmm(this.now()),
      ...(table ? { table } : {}),
      ...(server ? { server } : {}),
    };
  }

  async onFired(sending: Sending, reachedHub: boolean): Promise<FallbackResult> {
    if (!this.acts(reachedHub)) return NOTHING;
    const { order } = sending;
    const input = {
      ...this.facts(order),
      firedEventId: sending.event.id,
      lineIds: sending.lineIds,
      lines: order.lines,
      ...(order.note ? { note: order.note } : {}),
    };
    const plan = planKitchenTickets(input);
    const tickets: Ticket[] = plan.tickets.map((t) => ({
      jobId: t.ticketId,
      key: kitchenPrintKey(t.ticketId),
      printerId: t.printerId,
      spec: t.spec,
      pass: false,
      station: { stationId: t.stationId, name: t.station },
    }));
    const failed: FailedStation[] = plan.skipped.map((s) => ({ ...s, reason: 'no-printer' }));
    const pass = planPassTicket({ ...input, passPrinterId: this.deps.passPrinterId() });
    if (pass === 'skipped') failed.push({ ...PASS_STATION, reason: 'no-printer' });
    else if (pass) {
      tickets.push({
        jobId: pass.ticketId,
        key: passPrintKey(pass.ticketId),
        printerId: pass.printerId,
        spec: pass.spec,
        pass: true,
        station: PASS_STATION,
      });
    }
    return this.deliver(tickets, failed, reachedHub);
  }

  async onVoided(cancelling: Cancelling, reachedHub: boolean): Promise<FallbackResult> {
    if (!this.acts(reachedHub) || this.deps.training()) return NOTHING;
    const event = cancelling.event;
    const payload = event.payload as { reason?: unknown };
    const by = event.employee_id ? this.deps.nameOf(event.employee_id) : null;
    const plan = planVoidTickets({
      ...this.facts(cancelling.order),
      voidEventId: event.id,
      lines: cancelling.lines,
      passPrinterId: this.deps.passPrinterId(),
      wholeOrder: cancelling.wholeOrder,
      ...(by ? { by } : {}),
      ...(typeof payload.reason === 'string' ? { reason: payload.reason } : {}),
    });
    const tickets: Ticket[] = plan.tickets.map((t) => ({
      jobId: t.jobId,
      key: t.key,
      printerId: t.printerId,
      spec: t.spec,
      pass: !t.stationId,
      station: t.stationId ? { stationId: t.stationId, name: t.station } : PASS_STATION,
    }));
    const failed: FailedStation[] = plan.skipped.map((s) => ({ ...s, reason: 'no-printer' }));
    return this.deliver(tickets, failed, reachedHub);
  }

  // Each ticket on paper here; one that does not print goes to the hub's
  // queue when the hub is there (its print bridge prints it), else its
  // station is named as one that got no paper.
  private async deliver(tickets: Ticket[], failed: FailedStation[], reachedHub: boolean): Promise<FallbackResult> {
    let printed = 0;
    for (const ticket of tickets) {
      const reason = await this.printHere(ticket);
      if (reason === null) {
        printed += 1;
        continue;
      }
      if (reachedHub && (await this.enqueue(ticket))) continue;
      failed.push({ ...ticket.station, reason });
    }
    if (failed.length) this.deps.log('warn', `oshxona: ${failed.length} ta stansiyaga chek chiqmadi`);
    return { printed, failed };
  }

  private async printHere(ticket: Ticket): Promise<string | null> {
    const local = this.deps.local;
    if (!local) return 'no-local';
    const printer = this.deps.printers().find((p) => p.id === ticket.printerId);
    const result = await local.print(ticket.jobId, printer, ticket.spec, 'kitchen', {
      key: ticket.key,
      ...(ticket.pass ? { pass: true } : {}),
    });
    if (result.ok) return null;
    this.deps.log('warn', `oshxona: lokal chop: ${result.reason}${result.error ? `: ${result.error}` : ''}`);
    return result.reason;
  }

  private async enqueue(ticket: Ticket): Promise<boolean> {
    const staff = this.deps.staffToken();
    if (!staff) return false;
    try {
      await this.deps.call(PRINT_JOBS_PATH, {
        method: 'POST',
        auth: { staff },
        body: {
          id: ticket.jobId,
          printer_id: ticket.printerId,
          kind: 'kitchen',
          render_spec: ticket.spec,
          idempotency_key: ticket.key,
        },
      });
      return true;
    } catch (error) {
      this.deps.log('warn', `oshxona: chek hub navbatiga qoʻyilmadi: ${describeCause(error)}`);
      return false;
    }
  }

  // Tells the hub what this terminal printed, before the events that caused
  // it are pushed. An entry leaves the list only once accepted.
  async flush(): Promise<FlushResult> {
    const local = this.deps.local;
    if (!local) return { settled: 0, refused: 0 };
    const list = await local.pending();
    const auth = this.flushAuth();
    if (list.length === 0 || !auth) return { settled: 0, refused: list.filter((e) => e.refusedAt).length };
    const settled: string[] = [];
    const refused: string[] = [];
    let refusal = '';
    for (const entry of list.filter((e) => dueNow(e, this.now()))) {
      try {
        await this.deps.call(PRINT_JOBS_PATH, { method: 'POST', auth, body: reportBody(entry) });
        settled.push(entry.jobId);
      } catch (error) {
        if (worthRetrying(error)) continue;
        refused.push(entry.jobId);
        refusal = describeCause(error);
      }
    }
    if (settled.length) await local.settle(settled);
    if (refused.length) {
      this.deps.log('error', `chop: hub ${refused.length} ta lokal chop etilganni qabul qilmadi: ${refusal}`);
      await local.refused(refused, refusal);
    }
    const left = await local.pending();
    return { settled: settled.length, refused: left.filter((e) => e.refusedAt).length };
  }

  private flushAuth(): Auth | null {
    const staff = this.deps.staffToken();
    if (staff) return { staff };
    return this.deps.delivery() === 'pos' ? { device: this.deps.deviceToken } : null;
  }
}
