// Reopening a paid check: the check and its total, what reopening does, the
// reason, and the manager's PIN as the last step (always asked, even of a
// person allowed to reopen). The reopen goes straight to the hub, never to
// the queue: a refusal says why and that nothing changed.
import { useState } from 'preact/hooks';
import { usePinKeypad } from '../approvals/usePinKeypad';
import { formatMoney } from '../core/locale';
import type { Texts } from '../i18n/texts';
import type { RefundPort, ReopenOutcome } from '../refunds/refundPort';
import { REOPEN_REASONS, type ReopenedNote, reopenRefusalText, reopenedNoteOf } from '../refunds/reopenRules';
import type { BackLayers } from '../shell/backLayers';
import { pinLength } from '../shell/pinEntry';
import { OrderSheet } from './OrderSheet';
import { PinPad } from './PinPad';

export interface ReopenDialogProps {
  texts: Texts;
  layers: BackLayers;
  employeeId: string;
  port: RefundPort;
  label: string;
  orderId: string;
  checkId: string;
  total: number;
  onReopened: (note: ReopenedNote) => void;
  onClose: () => void;
}

// What the dialog shows after an answer that ends it: glossary keys.
type Ending = { text: string; hint: boolean };

function endingOf(outcome: ReopenOutcome): Ending | null {
  switch (outcome.kind) {
    case 'refused':
      return { text: reopenRefusalText(outcome.code), hint: true };
    case 'other':
      return { text: 'reopenRejOther', hint: true };
    case 'session':
      return { text: 'shiftNeedsSession', hint: true };
    // Sent, but no answer came: whether it was reopened is not known.
    case 'offline':
      return { text: 'reopenOnlineOnly', hint: false };
    default:
      return null;
  }
}

export function ReopenDialog(props: ReopenDialogProps) {
  const { texts, layers, employeeId, port, label, orderId, checkId, total, onClose } = props;
  const [reason, setReason] = useState<string | null>(null);
  const [wrong, setWrong] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [ending, setEnding] = useState<Ending | null>(null);

  async function submit(pin: string): Promise<boolean> {
    const outcome = await port.reopen(employeeId, checkId, reason!, pin);
    if (outcome.kind === 'wrong') return false;
    // A PIN lock, or no approval without the hub: the dialog stays for another try.
    if (outcome.kind === 'notice') {
      setMessage(outcome.key);
      return true;
    }
    if (outcome.kind === 'ok') {
      await port.reload();
      props.onReopened(reopenedNoteOf(orderId, outcome.details));
      return true;
    }
    setEnding(endingOf(outcome));
    return true;
  }
  const pad = usePinKeypad(submit, (done) => setWrong(done === false || done instanceof Error));

  if (ending)
    return (
      <OrderSheet layers={layers} title={label} onClose={onClose} class="reopen-dialog">
        <div class="history-error" role="alert" data-testid="reopen-failed">
          <p>{texts.t(ending.text)}</p>
          {ending.hint && <p>{texts.t('reopenFailHint')}</p>}
          <button type="button" class="primary" onClick={onClose}>
            {texts.t('close')}
          </button>
        </div>
      </OrderSheet>
    );

  return (
    <OrderSheet layers={layers} title={label} onClose={onClose} class="reopen-dialog">
      <div class="reopen-facts">
        <p class="reopen-total">
          <span>{texts.t('amountDue')}</span>
          <span class="money">{formatMoney(total, texts.locale)}</span>
        </p>
        <p class="reopen-note">{texts.t('reopenNote')}</p>
        <div class="reopen-reasons" role="radiogroup" aria-label={texts.t('reason')}>
          {REOPEN_REASONS.map((r) => (
            <button
              key={r}
              type="button"
              role="radio"
              aria-checked={reason === r}
              class={reason === r ? 'chosen' : ''}
              onClick={() => setReason(r)}
            >
              {texts.t(r)}
            </button>
          ))}
        </div>
      </div>
      <div class="reopen-pin">
        <p class="approval-summary">{[label, texts.t('reopenCheck')].join(' · ')}</p>
        <h3>{texts.t('managerPin')}</h3>
        <PinPad
          digits={pad.digits}
          length={pinLength()}
          wrong={wrong}
          message={
            wrong ? texts.t('pinWrongOrDenied') : message ? texts.t(message) : reason ? '' : texts.t('reopenPinHint')
          }
          onKey={(k) => {
            if (reason !== null && pad.key(k)) {
              setWrong(false);
              setMessage(null);
            }
          }}
          disabled={reason === null || pad.busy}
        />
      </div>
    </OrderSheet>
  );
}
