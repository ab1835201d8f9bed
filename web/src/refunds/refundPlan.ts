// The refund of chosen lines of a closed check: what the dialog shows for the
// chosen set (the hub's preview when it came for exactly that set, otherwise
// the local refund plan, which follows the same rules) and the payload that
// goes for approval. One refund goes back to one payment.
import type { RefundAmounts } from '../core/checkCalc';
import type { RefundIssuedPayload } from '../core/events';
import { type OrderDetail, refundAmounts, refundLines, refundSource } from '../core/orders';
import { tiyinOf } from '../orders/staffMeals';

export type StatusAfter = 'refunded' | 'partially_refunded';

export interface RefundPreview {
  lineIds: string[];
  statusAfter: StatusAfter;
  amounts: RefundAmounts;
  payments: { id: string; tender: string; refundable: number }[];
}

export interface RefundSourceShown {
  paymentId: string;
  tender: string;
  refundable: number;
}

export interface ShownPlan {
  amounts: RefundAmounts;
  source: RefundSourceShown | null;
  statusAfter: StatusAfter;
  // Whether the figures are the hub's own.
  fromHub: boolean;
}

// The reasons of a refund, the same keys as line voids so reports have one list.
export const REFUND_REASONS = [
  'reasonQualityIssue',
  'reasonEnteredByMistake',
  'reasonTookTooLong',
  'reasonGuestChanged',
] as const;

// A chosen set's key: its sorted ids.
export const setKey = (ids: readonly string[]): string => [...ids].sort().join('\n');

const AMOUNT_KEYS = ['refund_net_sales', 'refund_service_charge', 'refund_tax', 'refund_grand_total'] as const;

// The hub's preview, or null when it cannot be read whole.
export function previewOf(answer: unknown): RefundPreview | null {
  const a = (answer ?? {}) as Record<string, unknown>;
  const raw = (a.amounts ?? {}) as Record<string, unknown>;
  const amounts = Object.fromEntries(AMOUNT_KEYS.map((k) => [k, tiyinOf(raw[k])])) as Record<string, number | null>;
  if (AMOUNT_KEYS.some((k) => amounts[k] === null)) return null;
  if (a.status_after !== 'refunded' && a.status_after !== 'partially_refunded') return null;
  if (!Array.isArray(a.line_ids) || !a.line_ids.every((id) => typeof id === 'string')) return null;
  const payments = (Array.isArray(a.payments) ? a.payments : []).flatMap((p) => {
    const row = (p ?? {}) as Record<string, unknown>;
    const refundable = tiyinOf(row.refundable);
    return typeof row.id === 'string' && typeof row.tender_type === 'string' && refundable !== null
      ? [{ id: row.id, tender: row.tender_type, refundable }]
      : [];
  });
  return {
    lineIds: a.line_ids as string[],
    statusAfter: a.status_after,
    amounts: amounts as unknown as RefundAmounts,
    payments,
  };
}

// The figures for the chosen lines: the preview's when it is for this very
// set, otherwise the local plan's.
export function shownPlan(
  detail: OrderDetail,
  checkId: string,
  chosen: readonly string[],
  preview: RefundPreview | null,
): ShownPlan {
  if (preview && setKey(preview.lineIds) === setKey(chosen)) {
    const total = preview.amounts.refund_grand_total;
    const payment = preview.payments.find((p) => p.refundable > 0 && p.refundable >= total);
    return {
      amounts: preview.amounts,
      source: payment ? { paymentId: payment.id, tender: payment.tender, refundable: payment.refundable } : null,
      statusAfter: preview.statusAfter,
      fromHub: true,
    };
  }
  const amounts = refundAmounts(detail, checkId, [...chosen]);
  const lines = refundLines(detail, checkId);
  const last = lines.every((l) => l.refunded || chosen.includes(l.id));
  return {
    amounts,
    source: refundSource(detail, checkId, amounts.refund_grand_total),
    statusAfter: last ? 'refunded' : 'partially_refunded',
    fromHub: false,
  };
}

// The sent reason: the key, then " — " and the note when one was typed.
export const reasonText = (key: string, note: string): string => (note.trim() ? `${key} — ${note.trim()}` : key);

// Whether "Continue" may be pressed: an amount above 0, a reason, a payment that covers it.
export const canContinue = (plan: ShownPlan, reason: string | null): boolean =>
  plan.amounts.refund_grand_total > 0 && reason !== null && plan.source !== null;

// The payload exists only with a source.
export function refundPayload(
  checkId: string,
  chosen: readonly string[],
  plan: ShownPlan,
  reason: string,
): RefundIssuedPayload | null {
  if (!plan.source) return null;
  return {
    check_id: checkId,
    line_ids: [...chosen],
    amounts: plan.amounts,
    reason,
    payment_id: plan.source.paymentId,
  };
}
