// A dish put on the stop list, or taken off it, from its card: titled with the
// dish and the action. A person who may change the stop list alone confirms;
// anybody else has the manager's PIN as the last step, the fourth digit sends
// it. A wrong PIN keeps the keypad open; a change the hub did not take says why.
import { useState } from 'preact/hooks';
import { usePinKeypad } from '../approvals/usePinKeypad';
import type { Texts } from '../i18n/texts';
import { type PersonStopList, STOP_OUTCOME_TEXT, type StopOutcome } from '../orders/stopList';
import type { BackLayers } from '../shell/backLayers';
import { pinLength } from '../shell/pinEntry';
import { OrderSheet } from './OrderSheet';
import { PinPad } from './PinPad';

export interface OrderStopDialogProps {
  texts: Texts;
  layers: BackLayers;
  dishId: string;
  dishName: string;
  // The dish is on the stop list now: the dialog takes it off.
  stopped: boolean;
  stopList: PersonStopList;
  onClose: () => void;
}

export function OrderStopDialog({ texts, layers, dishId, dishName, stopped, stopList, onClose }: OrderStopDialogProps) {
  const action = stopped ? 'resume' : 'stop';
  const title = `${dishName} · ${texts.t(stopped ? 'resumeItem' : 'markSoldOut')}`;
  const [outcome, setOutcome] = useState<Exclude<StopOutcome, 'ok'> | null>(null);
  const [busy, setBusy] = useState(false);

  function answered(answer: StopOutcome | Error) {
    if (answer === 'ok') onClose();
    else setOutcome(answer instanceof Error ? 'other' : answer);
  }
  const pad = usePinKeypad((pin) => stopList.change(dishId, action, pin), answered);
  const message = outcome === null ? [] : STOP_OUTCOME_TEXT[outcome].map((k) => texts.t(k));

  return (
    <OrderSheet layers={layers} title={title} onClose={onClose} class="stop-dialog">
      {stopList.direct ? (
        <>
          {message.length > 0 && (
            <p class="stop-failure" role="alert">
              {message.join(' — ')}
            </p>
          )}
          <div class="sheet-actions">
            <button type="button" onClick={onClose}>
              {texts.t('cancel')}
            </button>
            <button
              type="button"
              class={stopped ? 'primary' : 'primary danger'}
              disabled={busy}
              onClick={() => {
                setOutcome(null);
                setBusy(true);
                void stopList.change(dishId, action).then((answer) => {
                  setBusy(false);
                  answered(answer);
                });
              }}
            >
              {texts.t(stopped ? 'resumeItem' : 'markSoldOut')}
            </button>
          </div>
        </>
      ) : (
        <div class="approval-pad">
          <p class="approval-summary" data-testid="approval-summary">
            {title}
          </p>
          <h3>{texts.t('managerPin')}</h3>
          <PinPad
            digits={pad.digits}
            length={pinLength()}
            wrong={outcome === 'wrong'}
            message={message.join(' — ')}
            onKey={(k) => {
              if (pad.key(k)) setOutcome(null);
            }}
            disabled={pad.busy}
          />
          <div class="sheet-actions">
            <button type="button" onClick={onClose}>
              {texts.t('cancel')}
            </button>
          </div>
        </div>
      )}
    </OrderSheet>
  );
}
