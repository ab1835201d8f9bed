// The check panel's rows and what "+" and "−" do on them, the send button
// and its timer lines: pure views over an order state.
import type { CourseGaps } from '../core/courses';
import { planSend } from '../core/courses';
import type { VoidStage } from '../core/events';
import { type CheckRow, type OrderState, groupLines, lineTotals } from '../core/orders';
import { courseOrder } from './courseOrder';

export type { CheckRow };

// The rows of the order: lines at their price after their own discount.
export const checkRows = (state: OrderState): CheckRow[] => groupLines(state, lineTotals(state));

// The rows under their course headers: each course once, in course order,
// its rows in the order they were taken; without courses one group.
export function courseGroups(rows: readonly CheckRow[], byCourse: boolean): [number | null, CheckRow[]][] {
  if (!byCourse) return rows.length > 0 ? [[null, [...rows]]] : [];
  const groups = new Map<number, CheckRow[]>();
  for (const row of rows) groups.set(row.courseNo, [...(groups.get(row.courseNo) ?? []), row]);
  return [...groups.entries()].sort(([a], [b]) => a - b);
}

// What a tap on "+" or "−" asks for.
export type RowChange =
  // the quantity of the row's last line
  | { kind: 'qty'; lineId: string; qty: number }
  // a new line with the content of this one (another portion for the kitchen)
  | { kind: 'again'; lineId: string }
  // voided at once, no reason needed
  | { kind: 'void'; lineIds: string[]; stage: VoidStage }
  // the void dialog for these lines (a reason, and a PIN when needed)
  | { kind: 'voidDialog'; lineIds: string[]; stage: VoidStage }
  | { kind: 'none' };

const lastLine = (row: CheckRow) => row.lineIds[row.lineIds.length - 1];
const lastLines = (row: CheckRow, k: number) => row.lineIds.slice(-k);

// On a new row the last line's quantity goes up; on a sent row (and when
// that is refused, past the maximum) a new line with the same content.
export function plusOf(row: CheckRow): RowChange[] {
  if (row.status === 'voided' || row.source.custom) return [{ kind: 'none' }];
  const again: RowChange = { kind: 'again', lineId: lastLine(row) };
  return row.status === 'new' ? [{ kind: 'qty', lineId: lastLine(row), qty: row.lastQty + 1 }, again] : [again];
}

// A sent row: the void dialog for one portion. A new row: its last line's
// quantity goes down while above 1; else that line is removed, through the
// void dialog when removing needs approval.
export function minusOf(row: CheckRow, removalNeedsApproval: boolean): RowChange {
  if (row.status === 'voided') return { kind: 'none' };
  if (row.status === 'sent') return { kind: 'voidDialog', lineIds: [lastLine(row)], stage: 'post_send' };
  if (row.lastQty > 1 && !row.source.custom) return { kind: 'qty', lineId: lastLine(row), qty: row.lastQty - 1 };
  return { kind: removalNeedsApproval ? 'voidDialog' : 'void', lineIds: lastLines(row, 1), stage: 'pre_send' };
}

// The stepper's "−" on a new row: as "−", but never below one portion (the
// row goes away only through Remove).
export const lessOf = (row: CheckRow, removalNeedsApproval: boolean): RowChange =>
  row.status !== 'new' || row.qty <= 1 ? { kind: 'none' } : minusOf(row, removalNeedsApproval);

// "Remove" on a new row: all its lines at once (or all through the dialog).
export const removeOf = (row: CheckRow, removalNeedsApproval: boolean): RowChange =>
  row.status !== 'new'
    ? { kind: 'none' }
    : { kind: removalNeedsApproval ? 'voidDialog' : 'void', lineIds: [...row.lineIds], stage: 'pre_send' };

// ---- Send to kitchen ---------------------------------------------------------

export interface SendView {
  // Portions that go now: first-course lines and lines of courses already fired.
  count: number;
  enabled: boolean;
  // Courses that will wait on a timer, with their minutes.
  timers: { courseNo: number; minutes: number }[];
}

export function sendView(state: OrderState, gaps: CourseGaps, now: number): SendView {
  const plan = planSend(courseOrder(state), gaps, now);
  const fireNow = new Set(plan.fireNow);
  const count = state.lines.filter((l) => fireNow.has(l.lineId)).reduce((n, l) => n + l.qty, 0);
  return {
    count,
    enabled: plan.fireNow.length > 0 || plan.schedule.length > 0,
    timers: plan.schedule.map((s) => ({
      courseNo: s.courseNo,
      minutes: Math.max(0, Math.round((s.fireAt - now) / 60_000)),
    })),
  };
}

// The button's text: the action, then a middle dot and the count when above 0.
export const sendLabel = (action: string, count: number): string => (count > 0 ? `${action} · ${count}` : action);
