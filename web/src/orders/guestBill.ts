// The guest bill of an order: one paper document per check that is not paid,
// built by the core's guest-check template and laid out into the rows that
// go on paper. What the preview shows is what will print.
import { t, type Locale } from '../core/locale';
import {
  type CheckRow,
  type CheckState,
  type OrderState,
  configOf,
  discountOf,
  groupLines,
  lineTotals,
  paymentTotals,
} from '../core/orders';
import { type PrintRow, type PrintSpec, columnsFor, renderRows } from '../core/print';
import { type EffectiveTemplate, type ReceiptView, buildReceiptSpec } from '../core/printTemplate';

// The paper a bill is previewed on while no printer is chosen.
export const BILL_PAPER_MM = 80;

// What the bill's header knows beyond the order itself.
export interface BillHeader {
  brand: string;
  // The tables' labels joined by " + " ("" for a takeaway).
  table: string;
  server?: string;
  // The full order number.
  number?: string;
  place?: ReceiptView['place'];
}

const hhmm = (ms: number) => {
  const d = new Date(ms);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
};

// A row as the paper shows it: a dish taken away carries the to-go tag in
// front of its modifiers; a gift has no discount of its own.
function billRow(row: CheckRow, locale: Locale): ReceiptView['rows'][number] {
  const tag = row.takeaway ? t('takeawayLineTag', locale) : undefined;
  const modifiers = tag && row.modifiers ? `${tag} · ${row.modifiers}` : (tag ?? row.modifiers);
  const d = row.discount;
  return {
    name: row.name,
    qty: row.qty,
    amount: row.amount,
    status: row.status,
    ...(modifiers ? { modifiers } : {}),
    ...(row.note ? { note: row.note } : {}),
    ...(d && !row.comped
      ? { discount: d.type === 'percent' ? { valueBp: d.valueBp ?? 0 } : { value: d.value ?? 0 } }
      : {}),
  };
}

// The check alone: its own lines, so rows and totals are those of this check.
export const checkAlone = (state: OrderState, check: CheckState): OrderState => ({
  ...state,
  checks: [check],
  lines: state.lines.filter((l) => l.checkId === check.checkId),
});

// The guest check's view of one check, with card totals (no cash rounding).
export function billView(
  state: OrderState,
  check: CheckState,
  header: BillHeader,
  now: number,
  locale: Locale,
): ReceiptView {
  const alone = checkAlone(state, check);
  const sums = paymentTotals(state, 'card', check.checkId);
  const discount = discountOf(state, check.checkId);
  const serviceBp = configOf(state).serviceChargeBp;
  return {
    brand: header.brand,
    table: header.table,
    ...(header.server ? { server: header.server } : {}),
    ...(header.number ? { number: header.number } : {}),
    ...(header.place ? { place: header.place } : {}),
    time: hhmm(now),
    ...(state.note ? { note: state.note } : {}),
    rows: groupLines(alone, lineTotals(alone)).map((r) => billRow(r, locale)),
    sums,
    ...(discount?.type === 'percent' && discount.valueBp ? { discountBp: discount.valueBp } : {}),
    ...(serviceBp ? { serviceChargeBp: serviceBp } : {}),
    prebill: {
      copy: check.prebill === true,
      openedAt: hhmm(state.openedAt),
      ...(state.takeaway ? {} : { guests: state.guestCount }),
    },
    locale,
  };
}

// The bills of every check that is not paid, as the rows of paper, and the
// document itself for a printer's template (none: the fixed layout the
// preview shows).
export function guestBills(
  state: OrderState,
  header: BillHeader,
  now: number,
  locale: Locale,
): { checkId: string; rows: PrintRow[]; build: (template: EffectiveTemplate | null) => PrintSpec }[] {
  const columns = columnsFor(BILL_PAPER_MM);
  return state.checks
    .filter((c) => c.status !== 'paid')
    .map((check) => {
      const view = billView(state, check, header, now, locale);
      return {
        checkId: check.checkId,
        rows: renderRows(buildReceiptSpec(view, null), columns),
        build: (template: EffectiveTemplate | null) => buildReceiptSpec(view, template),
      };
    });
}
