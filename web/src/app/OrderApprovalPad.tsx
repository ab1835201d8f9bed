// A manager's PIN as the very last step of an action: the keypad takes digits
// only once the action is chosen, the summary above it says what is approved,
// and the fourth digit submits. On a linked terminal the action then goes
// through the approval gate (a token per event, or the waiting list); a wrong
// PIN (or a person without the right) keeps the pad open; an answer that
// arrives after the pad closed is dropped. While the terminal is online the
// manager may instead be asked on the phone: the pad then waits, and the
// action completes by itself once the manager approved.
import { useContext, useEffect, useRef, useState } from 'preact/hooks';
import { ApprovalContext } from '../approvals/approvalContext';
import type { Texts } from '../i18n/texts';
import type { Approve } from '../orders/approval';
import { pinLength } from '../shell/pinEntry';
import { usePinKeypad } from '../approvals/usePinKeypad';
import { useRemoteAsk } from '../approvals/useRemoteAsk';
import { timeLeft } from '../approvals/remoteRules';
import { PinPad } from './PinPad';
import { CardTapContext, useCardTap } from '../card/cardTap';

export interface OrderApprovalPadProps {
  texts: Texts;
  permission: string;
  approve: Approve;
  // The place, the item and the action, joined by middle dots.
  summary: string;
  // Whether everything before the PIN is chosen.
  ready: boolean;
  // Runs the action with the approver's id.
  onApproved: (authorizedBy: string) => void;
  // The order the action is about, for the waiting list.
  orderId?: string;
}

export function OrderApprovalPad({
  texts,
  permission,
  approve,
  summary,
  ready,
  onApproved,
  orderId,
}: OrderApprovalPadProps) {
  const gate = useContext(ApprovalContext);
  const [wrong, setWrong] = useState(false);
  // Whether the prompt is still shown when the local check answers.
  const open = useRef(true);
  useEffect(
    () => () => {
      open.current = false;
    },
    [],
  );

  // The PIN goes out with this one request and is not kept.
  async function submit(pin: string): Promise<boolean> {
    if (gate) {
      const outcome = await gate.submit({ permission, pin, label: summary, orderId, act: onApproved });
      return outcome !== 'wrong';
    }
    const answer = await approve(permission, pin);
    if (answer.kind !== 'ok') return false;
    if (open.current) onApproved(answer.authorizedBy);
    return true;
  }
  const pad = usePinKeypad(submit, (done) => setWrong(done !== true));
  const remote = useRemoteAsk(gate, () => ({ permission, label: summary, orderId, act: onApproved }));
  const asking = remote.state.kind === 'starting' || remote.state.kind === 'waiting';
  const ended = remote.state.kind === 'ended' ? remote.state.message : null;

  // A manager's card answers the pad once the action is chosen.
  const cardTaps = useContext(CardTapContext);
  useCardTap((marker) => {
    if (!asking && pad.card(marker)) {
      setWrong(false);
      remote.clear();
    }
  }, ready);

  function key(k: string) {
    if (ready && !asking && pad.key(k)) {
      setWrong(false);
      remote.clear();
    }
  }

  return (
    <div class="approval-pad">
      <p class="approval-summary" data-testid="approval-summary">
        {summary}
      </p>
      <h3>{texts.t('managerPin')}</h3>
      <PinPad
        digits={pad.digits}
        length={pinLength()}
        wrong={wrong}
        message={
          wrong
            ? texts.t('pinWrongOrDenied')
            : ended
              ? `${texts.t(ended.key)}${ended.reason ? ` — ${ended.reason}` : ''}`
              : ready
                ? ''
                : texts.t('pinAfterChoice')
        }
        onKey={key}
        disabled={!ready || pad.busy || asking}
      />
      {cardTaps.readerReady && <p class="approval-card-hint">{texts.t('approvalTapCard')}</p>}
      {remote.state.kind === 'waiting' ? (
        <div class="remote-waiting">
          <p role="status">{texts.t('remoteWaiting', { time: timeLeft(remote.left) })}</p>
          <button type="button" onClick={remote.cancel}>
            {texts.t('cancel')}
          </button>
        </div>
      ) : (
        gate?.remoteAvailable && (
          <button
            type="button"
            class="remote-ask"
            disabled={!ready || pad.busy || asking}
            onClick={() => {
              setWrong(false);
              remote.ask();
            }}
          >
            {texts.t('remoteAsk')}
          </button>
        )
      )}
    </div>
  );
}
