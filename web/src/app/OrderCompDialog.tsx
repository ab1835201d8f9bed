// A gift dish: the row, what a gift means, and a reason to give it (taking a
// gift back needs none). Where the person's level allows it a button
// confirms; otherwise the manager's PIN is the last step.
import { useState } from 'preact/hooks';
import { formatMoney } from '../core/locale';
import type { Texts } from '../i18n/texts';
import { COMP } from '../orders/access';
import type { Approve } from '../orders/approval';
import { reasonFits } from '../orders/orderSteps';
import type { BackLayers } from '../shell/backLayers';
import { OrderApprovalPad } from './OrderApprovalPad';
import { OrderReasonField } from './OrderReasonField';
import { OrderSheet } from './OrderSheet';

export interface OrderCompDialogProps {
  texts: Texts;
  layers: BackLayers;
  place: string;
  // "2 × Plov" and its amount now.
  row: string;
  amount: number;
  // The row is a gift now: the dialog takes it back.
  comped: boolean;
  approval: boolean;
  approve: Approve;
  onApply: (reason: string, authorizedBy?: string) => void;
  onClose: () => void;
}

export function OrderCompDialog(p: OrderCompDialogProps) {
  const { texts } = p;
  const [reason, setReason] = useState('');
  const ready = p.comped || reasonFits(reason);
  const action = texts.t(p.comped ? 'compRemove' : 'compGive');

  return (
    <OrderSheet layers={p.layers} title={texts.t('compTitle')} onClose={p.onClose} class="comp-dialog">
      <p class="comp-row">
        <span>{p.row}</span>
        <span class="money">{formatMoney(p.amount, texts.locale)}</span>
      </p>
      <p class="hint">{texts.t('compNote')}</p>
      {!p.comped && <OrderReasonField texts={texts} value={reason} onInput={setReason} />}
      {p.approval ? (
        <>
          <OrderApprovalPad
            texts={texts}
            permission={COMP}
            approve={p.approve}
            summary={[p.place, p.row, action].join(' · ')}
            ready={ready}
            onApproved={(authorizedBy) => p.onApply(reason, authorizedBy)}
          />
          <div class="sheet-actions">
            <button type="button" onClick={p.onClose}>
              {texts.t('cancel')}
            </button>
          </div>
        </>
      ) : (
        <div class="sheet-actions">
          <button type="button" onClick={p.onClose}>
            {texts.t('cancel')}
          </button>
          <button type="button" class="primary" disabled={!ready} onClick={() => p.onApply(reason)}>
            {action}
          </button>
        </div>
      )}
    </OrderSheet>
  );
}
