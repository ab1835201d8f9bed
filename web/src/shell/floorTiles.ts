// What the hall shows of each table: the area in view, the lines of a tile
// from the table's view, and the one log line per order whose totals cannot
// be computed.
import type { TablePhase, TableView } from '../core/floor';
import { formatDuration, formatMoney } from '../core/locale';
import type { LogSink } from '../hub/logSink';
import type { Texts } from '../i18n/texts';
import type { AreaRow } from '../store/store';

// The chosen area while the hall still has it, else the first one (an update
// that removed it must not leave an empty floor).
export function areaInView(areas: readonly AreaRow[], chosen: string | null): string | null {
  if (chosen !== null && areas.some((a) => a.id === chosen)) return chosen;
  return areas[0]?.id ?? null;
}

export const PHASE_TERMS: Record<TablePhase, string> = {
  course1: 'courseOneServed',
  course2: 'courseTwoServed',
  billed: 'checkPrinted',
  paid: 'tablePaid',
};

// The lines under a tile's label. Free: the word and the seats when known;
// dirty: "Needs cleaning"; occupied: the waiter, then the phase or the
// sitting time, then the amount above 0; paying: "Check printed" and the
// amount. A damaged order says so where its amount would be.
export function tileLines(view: TableView, texts: Texts, nameOf: (employeeId: string) => string): string[] {
  const { table, state } = view;
  if (state === 'free') return [texts.t('free'), ...(table.seats ? [texts.t('seatCount', { n: table.seats })] : [])];
  if (state === 'dirty') return [texts.t('needsCleaning')];
  if (state !== 'occupied' && state !== 'paying') return [];
  const lines: string[] = [];
  if (state === 'paying') {
    lines.push(texts.t('checkPrinted'));
  } else {
    if (view.serverId) lines.push(nameOf(view.serverId) || view.serverId);
    if (view.phase) lines.push(texts.t(PHASE_TERMS[view.phase]));
    else if (view.openedMinutes !== undefined) lines.push(formatDuration(view.openedMinutes, texts.locale));
  }
  if (view.damaged !== undefined) lines.push(texts.t('orderDamaged'));
  else if (view.amount !== undefined && view.amount > 0) lines.push(formatMoney(view.amount, texts.locale));
  return lines;
}

// Writes each damaged order to the log once, with the rule's refusal, however
// often the hall is drawn.
export class DamagedOrders {
  private readonly logged = new Set<string>();

  constructor(private readonly log: LogSink) {}

  note(views: Readonly<Record<string, TableView>>): void {
    for (const view of Object.values(views)) {
      if (view.damaged === undefined || view.orderId === undefined || this.logged.has(view.orderId)) continue;
      this.logged.add(view.orderId);
      this.log('error', `zal: buyurtma ${view.orderId} summasi hisoblanmadi: ${view.damaged}`);
    }
  }
}
