// The check's discount as a percent: the options, then the manager's PIN as
// the last step, active once the chosen percent differs from the current one.
import { useState } from 'preact/hooks';
import { formatPercent } from '../core/locale';
import type { Texts } from '../i18n/texts';
import { DISCOUNT_CHECK } from '../orders/access';
import type { Approve } from '../orders/approval';
import { DEFAULT_DISCOUNTS_BP } from '../orders/orderSteps';
import type { BackLayers } from '../shell/backLayers';
import { OrderApprovalPad } from './OrderApprovalPad';
import { OrderSheet } from './OrderSheet';

export interface OrderDiscountDialogProps {
  texts: Texts;
  layers: BackLayers;
  // The percent on the check now (−1: an amount discount).
  current: number;
  place: string;
  approve: Approve;
  onApply: (percentBp: number, authorizedBy: string) => void;
  onClose: () => void;
}

export function OrderDiscountDialog({
  texts,
  layers,
  current,
  place,
  approve,
  onApply,
  onClose,
}: OrderDiscountDialogProps) {
  const [chosen, setChosen] = useState(Math.max(current, 0));
  const label = (bp: number) => (bp === 0 ? texts.t('noDiscount') : formatPercent(bp, texts.locale));
  return (
    <OrderSheet layers={layers} title={texts.t('discount')} onClose={onClose} class="discount-dialog">
      <div class="void-reasons">
        {DEFAULT_DISCOUNTS_BP.map((bp) => (
          <button type="button" key={bp} aria-pressed={chosen === bp} onClick={() => setChosen(bp)}>
            {label(bp)}
          </button>
        ))}
      </div>
      <OrderApprovalPad
        texts={texts}
        permission={DISCOUNT_CHECK}
        approve={approve}
        summary={[place, `${texts.t('discount')} ${label(chosen)}`].join(' · ')}
        ready={chosen !== current}
        onApproved={(authorizedBy) => onApply(chosen, authorizedBy)}
      />
      <div class="sheet-actions">
        <button type="button" onClick={onClose}>
          {texts.t('cancel')}
        </button>
      </div>
    </OrderSheet>
  );
}
