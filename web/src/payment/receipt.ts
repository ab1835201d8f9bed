// The receipt of a paid check: the guest check's rows and header, the
// closing totals (with the cash rounding of its payments), every payment with
// the cash received and the change, and the fiscal number when one was typed.
import type { Locale } from '../core/locale';
import { type CheckState, type OrderState, closingTotals } from '../core/orders';
import type { PrintSpec } from '../core/print';
import { type EffectiveTemplate, type ReceiptView, buildReceiptSpec } from '../core/printTemplate';
import { type BillHeader, billView } from '../orders/guestBill';

export function receiptView(
  state: OrderState,
  check: CheckState,
  header: BillHeader,
  now: number,
  locale: Locale,
  fiscalNumber?: string,
): ReceiptView {
  const { prebill: _bill, ...view } = billView(state, check, header, now, locale);
  const closing = closingTotals(state, check.checkId);
  const payments = (check.payments ?? []).map((p) => ({
    tender: p.tender,
    received: p.received,
    ...(p.change > 0 ? { change: p.change } : {}),
  }));
  return {
    ...view,
    sums: { ...view.sums, rounding_amount: closing.rounding_amount, payable: closing.payable },
    ...(payments.length === 1 ? { payment: payments[0] } : { payments }),
    ...(fiscalNumber ? { fiscalNumber } : {}),
  };
}

export const receiptDocument =
  (view: ReceiptView) =>
  (template: EffectiveTemplate | null): PrintSpec =>
    buildReceiptSpec(view, template);
