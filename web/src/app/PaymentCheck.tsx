// The check being paid: its number, the order note, its own rows and its
// totals with the chosen tender.
import type { CalcResult } from '../core/checkCalc';
import { formatMoney } from '../core/locale';
import { type CheckState, type OrderState, configOf, groupLines, lineTotals } from '../core/orders';
import type { Texts } from '../i18n/texts';
import { checkAlone } from '../orders/guestBill';
import { formatLineQty } from '../orders/manualLine';
import { Totals } from './OrderCheck';

export function PaymentCheck({
  texts,
  order,
  check,
  n,
  totals,
  number,
}: {
  texts: Texts;
  order: OrderState;
  check: CheckState;
  n: number;
  totals: CalcResult;
  // The full order number, when known.
  number?: string;
}) {
  const alone = checkAlone(order, check);
  const rows = groupLines(alone, lineTotals(alone)).filter((r) => r.status !== 'voided');
  return (
    <section class="pay-check" data-testid="payment-check">
      <h2>{[texts.t('checkN', { n }), number ? `#${number}` : ''].filter(Boolean).join(' · ')}</h2>
      {order.note && <p class="hint">{order.note}</p>}
      <ul class="pay-rows">
        {rows.map((row) => (
          <li key={row.key}>
            <span class="row-qty">{formatLineQty(row.qty, texts.locale)}×</span>
            <span class="row-name">{row.name}</span>
            <span class="money">{formatMoney(row.amount, texts.locale)}</span>
          </li>
        ))}
      </ul>
      <Totals texts={texts} totals={totals} config={configOf(order)} />
    </section>
  );
}
