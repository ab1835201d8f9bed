// Removing or voiding dishes: a reason, then, when the person's level needs
// it, a manager's PIN as the very last step (the keypad takes digits only
// once a reason is chosen, and the fourth digit submits).
import { useEffect, useRef, useState } from 'preact/hooks';
import type { VoidStage } from '../core/events';
import type { Texts } from '../i18n/texts';
import type { Approve } from '../orders/approval';
import { pinLength, PinEntry } from '../shell/pinEntry';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';
import { PinPad } from './PinPad';

// The built-in reasons, sent as their keys.
export const VOID_REASONS = [
  'reasonGuestChanged',
  'reasonEnteredByMistake',
  'reasonTookTooLong',
  'reasonQualityIssue',
] as const;

export interface OrderVoidDialogProps {
  texts: Texts;
  layers: BackLayers;
  stage: VoidStage;
  approval: boolean;
  permission: string;
  // The table, the dish and the action, joined by middle dots.
  summary: string;
  approve: Approve;
  onConfirm: (reason: string, authorizedBy?: string) => void;
  onClose: () => void;
}

function notes(stage: VoidStage, approval: boolean): { title: string; note: string | null } {
  if (stage === 'pre_send') return { title: 'removeItem', note: approval ? 'removeApprovalNote' : null };
  return { title: 'voidItem', note: approval ? 'managerPinNote' : 'voidReasonOnlyNote' };
}

export function OrderVoidDialog(p: OrderVoidDialogProps) {
  const { texts } = p;
  const [reason, setReason] = useState<string | null>(null);
  const [wrong, setWrong] = useState(false);
  const [busy, setBusy] = useState(false);
  const entry = useRef(new PinEntry());
  const [digits, setDigits] = useState(0);
  // An answer that arrives after the dialog closed is dropped.
  const open = useRef(true);
  useEffect(
    () => () => {
      open.current = false;
      entry.current.clear();
    },
    [],
  );
  const { title, note } = notes(p.stage, p.approval);

  function key(k: string) {
    if (reason === null || busy || !entry.current.press(k)) return;
    setWrong(false);
    setDigits(entry.current.digits);
    const pin = entry.current.take();
    if (pin === null) return;
    setDigits(0);
    setBusy(true);
    void p.approve(p.permission, pin).then((answer) => {
      if (!open.current) return;
      setBusy(false);
      if (answer.kind === 'ok') p.onConfirm(reason, answer.authorizedBy);
      else setWrong(true);
    });
  }

  return (
    <OrderSheet layers={p.layers} title={texts.t(title)} onClose={p.onClose} class="void-dialog">
      {note && <p class="hint">{texts.t(note)}</p>}
      <h3>{texts.t('reason')}</h3>
      <div class="void-reasons">
        {VOID_REASONS.map((r) => (
          <button type="button" key={r} aria-pressed={reason === r} onClick={() => setReason(r)}>
            {texts.t(r)}
          </button>
        ))}
      </div>
      {p.approval ? (
        <div class="void-approval">
          <p class="approval-summary" data-testid="approval-summary">
            {p.summary}
          </p>
          <h3>{texts.t('managerPin')}</h3>
          <PinPad
            digits={digits}
            length={pinLength()}
            wrong={wrong}
            message={wrong ? texts.t('pinWrongOrDenied') : reason === null ? texts.t('pinAfterChoice') : ''}
            onKey={key}
            disabled={reason === null || busy}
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
            {texts.t('confirmVoid')}
          </button>
        </div>
      )}
    </OrderSheet>
  );
}
