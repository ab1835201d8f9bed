// Removing or voiding dishes, or cancelling an order the kitchen already
// cooks for: a reason, then, when the person's level needs
// it, a manager's PIN as the very last step (the keypad takes digits only
// once a reason is chosen, and the fourth digit submits).
import { useState } from 'preact/hooks';
import type { VoidStage } from '../core/events';
import type { Texts } from '../i18n/texts';
import type { Approve } from '../orders/approval';
import type { VoidReason } from '../orders/voidReasons';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';
import { OrderApprovalPad } from './OrderApprovalPad';

export interface OrderVoidDialogProps {
  texts: Texts;
  layers: BackLayers;
  // Which dishes go: unsent, sent, or the whole order.
  stage: VoidStage | 'cancel';
  approval: boolean;
  permission: string;
  reasons: readonly VoidReason[];
  // The table, the dish and the action, joined by middle dots.
  summary: string;
  approve: Approve;
  onConfirm: (reason: string, authorizedBy?: string) => void;
  onClose: () => void;
}

function notes(stage: VoidStage | 'cancel', approval: boolean): { title: string; note: string | null } {
  if (stage === 'cancel') {
    return { title: 'orderCancel', note: approval ? 'orderCancelSentNote' : 'orderCancelSentNoPinNote' };
  }
  if (stage === 'pre_send') return { title: 'removeItem', note: approval ? 'removeApprovalNote' : null };
  return { title: 'voidItem', note: approval ? 'managerPinNote' : 'voidReasonOnlyNote' };
}

export function OrderVoidDialog(p: OrderVoidDialogProps) {
  const { texts } = p;
  const [reason, setReason] = useState<string | null>(null);
  const { title, note } = notes(p.stage, p.approval);

  return (
    <OrderSheet layers={p.layers} title={texts.t(title)} onClose={p.onClose} class="void-dialog">
      {note && <p class="hint">{texts.t(note)}</p>}
      <h3>{texts.t('reason')}</h3>
      <div class="void-reasons">
        {p.reasons.map((r) => (
          <button type="button" key={r.value} aria-pressed={reason === r.value} onClick={() => setReason(r.value)}>
            {r.label}
          </button>
        ))}
      </div>
      {p.approval ? (
        <div class="void-approval">
          <OrderApprovalPad
            texts={texts}
            permission={p.permission}
            approve={p.approve}
            summary={p.summary}
            ready={reason !== null}
            onApproved={(authorizedBy) => reason && p.onConfirm(reason, authorizedBy)}
          />
          <div class="sheet-actions">
            <button type="button" onClick={p.onClose}>
              {texts.t('cancel')}
            </button>
          </div>
        </div>
      ) : (
        <div class="sheet-actions">
          <button type="button" onClick={p.onClose}>
            {texts.t('cancel')}
          </button>
          <button
            type="button"
            class="primary danger"
            disabled={reason === null}
            onClick={() => reason && p.onConfirm(reason)}
          >
            {texts.t(p.stage === 'cancel' ? 'orderCancelConfirm' : 'confirmVoid')}
          </button>
        </div>
      )}
    </OrderSheet>
  );
}
