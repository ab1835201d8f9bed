// A row's discount: a percent for every line of the row, or (for a row of one
// line) an amount with its reason. The manager's PIN is the last step, active
// once the choice differs from what the row has.
import { useState } from 'preact/hooks';
import { formatMoney, formatPercent } from '../core/locale';
import type { Texts } from '../i18n/texts';
import { DISCOUNT_LINE } from '../orders/access';
import type { Approve } from '../orders/approval';
import { AMOUNT_STEP, DEFAULT_DISCOUNTS_BP, type LineDiscountChoice, reasonFits } from '../orders/orderSteps';
import type { BackLayers } from '../shell/backLayers';
import { OrderApprovalPad } from './OrderApprovalPad';
import { OrderReasonField } from './OrderReasonField';
import { OrderSheet } from './OrderSheet';

export interface OrderLineDiscountDialogProps {
  texts: Texts;
  layers: BackLayers;
  // The table and the row ("2 × Plov"), for the approval summary.
  place: string;
  row: string;
  // The row's percent now (−1: an amount discount).
  current: number;
  // The upper bound of an amount: the line without its own discount; null
  // when the row has more than one line (percent only).
  amountMax: number | null;
  approve: Approve;
  onApply: (choice: LineDiscountChoice, authorizedBy: string) => void;
  onClose: () => void;
}

export function OrderLineDiscountDialog(p: OrderLineDiscountDialogProps) {
  const { texts } = p;
  const [mode, setMode] = useState<'percent' | 'amount'>('percent');
  const [percent, setPercent] = useState(Math.max(p.current, 0));
  const [amount, setAmount] = useState(0);
  const [reason, setReason] = useState('');
  const label = (bp: number) => (bp === 0 ? texts.t('noDiscount') : formatPercent(bp, texts.locale));
  const max = p.amountMax ?? 0;
  const choice: LineDiscountChoice =
    mode === 'percent' ? { type: 'percent', valueBp: percent } : { type: 'amount', value: amount, reason };
  const ready = mode === 'percent' ? percent !== p.current : amount > 0 && reasonFits(reason);
  const value = mode === 'percent' ? label(percent) : formatMoney(-amount, texts.locale);

  return (
    <OrderSheet layers={p.layers} title={texts.t('discount')} onClose={p.onClose} class="discount-dialog">
      {p.amountMax !== null && (
        <div class="segmented" role="tablist">
          {(['percent', 'amount'] as const).map((m) => (
            <button type="button" role="tab" key={m} aria-selected={mode === m} onClick={() => setMode(m)}>
              {texts.t(m === 'percent' ? 'discountPercentMode' : 'discountAmountMode')}
            </button>
          ))}
        </div>
      )}
      {mode === 'percent' ? (
        <div class="void-reasons">
          {DEFAULT_DISCOUNTS_BP.map((bp) => (
            <button type="button" key={bp} aria-pressed={percent === bp} onClick={() => setPercent(bp)}>
              {label(bp)}
            </button>
          ))}
        </div>
      ) : (
        <>
          <div class="amount-stepper" role="group" aria-label={texts.t('discountAmountMode')}>
            <button
              type="button"
              class="step"
              aria-label={`${texts.t('discountAmountMode')} −`}
              disabled={amount <= 0}
              onClick={() => setAmount(Math.max(0, amount - AMOUNT_STEP))}
            >
              −
            </button>
            <output class="money" data-testid="discount-amount">
              {formatMoney(amount, texts.locale)}
            </output>
            <button
              type="button"
              class="step"
              aria-label={`${texts.t('discountAmountMode')} +`}
              disabled={amount >= max}
              onClick={() => setAmount(Math.min(max, amount + AMOUNT_STEP))}
            >
              +
            </button>
          </div>
          <OrderReasonField texts={texts} value={reason} onInput={setReason} />
        </>
      )}
      <OrderApprovalPad
        texts={texts}
        permission={DISCOUNT_LINE}
        approve={p.approve}
        summary={[p.place, p.row, `${texts.t('discount')} ${value}`].join(' · ')}
        ready={ready}
        onApproved={(authorizedBy) => p.onApply(choice, authorizedBy)}
      />
      <div class="sheet-actions">
        <button type="button" onClick={p.onClose}>
          {texts.t('cancel')}
        </button>
      </div>
    </OrderSheet>
  );
}
