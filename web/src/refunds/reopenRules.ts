// Reopening a paid check: the hub's refusal codes as texts, its answer when
// the check was reopened, and how long the banner about it stays.
import { tiyinOf } from '../orders/staffMeals';

export const REOPEN_REASONS = [
  'reopenReasonWrongTender',
  'reopenReasonChangeItems',
  'reasonGuestChanged',
  'reasonEnteredByMistake',
] as const;

const REFUSALS: Record<string, string> = {
  REOPEN_FISCALIZED: 'reopenRejFiscalized',
  REOPEN_SHIFT_CLOSED: 'reopenRejShift',
  DAY_CLOSED: 'reopenRejShift',
  REOPEN_TABLE_OCCUPIED: 'reopenRejTable',
  PAYROLL_LOCKED: 'reopenRejPayroll',
  COMMISSION_ALREADY_RELEASED: 'reopenRejPayroll',
  REOPEN_HOUSE_SETTLED: 'reopenRejHouse',
  INVALID_TRANSITION: 'reopenRejNotPaid',
};

// The glossary key of a refusal code.
export const reopenRefusalText = (code: string): string => REFUSALS[code] ?? 'reopenRejOther';

// Payments taken on a bank terminal: cancelling the check does not give that money back.
export const CARD_TENDERS: readonly string[] = ['card', 'click', 'payme', 'uzum'];

export interface ReopenedNote {
  orderId: string;
  previousTotal: number | null;
  // The card-type payments to cancel on the bank terminal (only when the hub asked).
  cardPayments: { tender: string; amount: number }[];
  fiscal: boolean;
}

export const REOPEN_DONE = 'CHECK_REOPEN_DONE';

// The banner's facts from the hub's notice of a reopened check.
export function reopenedNoteOf(orderId: string, details: unknown): ReopenedNote {
  const d = (details ?? {}) as Record<string, unknown>;
  const payments = (Array.isArray(d.previous_payments) ? d.previous_payments : []).flatMap((p) => {
    const row = (p ?? {}) as Record<string, unknown>;
    const tender = typeof row.tender_type === 'string' ? row.tender_type : row.tender;
    const amount = tiyinOf(row.amount);
    return typeof tender === 'string' && amount !== null ? [{ tender, amount }] : [];
  });
  return {
    orderId,
    previousTotal: tiyinOf(d.previous_total),
    cardPayments: d.terminal_note ? payments.filter((p) => CARD_TENDERS.includes(p.tender)) : [],
    fiscal: !!d.fiscal_note,
  };
}

// A banner with card payments to cancel stays until acknowledged; any other
// leaves once the cashier is no longer on that order.
export const reopenedNoteKept = (note: ReopenedNote, activeOrderId: string | null): boolean =>
  note.cardPayments.length > 0 || note.orderId === activeOrderId;
