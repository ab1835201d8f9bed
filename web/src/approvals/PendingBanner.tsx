// The waiting list on every screen: "Waiting for approval: {n}" with an
// "Approve" button that opens a PIN prompt titled with the first item's
// label; and the last approval notice (a lock, no connection, a refusal).
import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { PinPad } from '../app/PinPad';
import type { Texts } from '../i18n/texts';
import { pinLength } from '../shell/pinEntry';
import type { ApprovalGate, ApprovalNotice } from './approvalGate';
import type { PendingItem } from './pendingApprovals';
import { usePinKeypad } from './usePinKeypad';
import { useCardTap } from '../card/cardTap';
import './approvals.css';

export interface PendingBannerProps {
  texts: Texts;
  gate: ApprovalGate;
  notice: ApprovalNotice | null;
  onNoticeSeen: () => void;
  // Further notices in the same strip.
  children?: ComponentChildren;
}

export function PendingBanner({ texts, gate, notice, onNoticeSeen, children }: PendingBannerProps) {
  const [items, setItems] = useState<readonly PendingItem[]>(gate.pending.items);
  const [prompt, setPrompt] = useState<PendingItem | null>(null);
  useEffect(() => {
    setItems(gate.pending.items);
    return gate.pending.subscribe(setItems);
  }, [gate]);

  return (
    <div class="approval-banners">
      {notice && (
        <p class="approval-notice" role="status" data-testid="approval-notice">
          {texts.t(notice)}
          <button type="button" onClick={onNoticeSeen}>
            {texts.t('close')}
          </button>
        </p>
      )}
      {items.length > 0 && (
        <p class="approval-waiting" role="status" data-testid="approval-waiting">
          {texts.t('approvalWaiting', { n: items.length })}
          <button type="button" onClick={() => setPrompt(items[0])}>
            {texts.t('approveAction')}
          </button>
        </p>
      )}
      {children}
      {prompt && <ResolvePrompt texts={texts} gate={gate} item={prompt} onClose={() => setPrompt(null)} />}
    </div>
  );
}

function ResolvePrompt({
  texts,
  gate,
  item,
  onClose,
}: {
  texts: Texts;
  gate: ApprovalGate;
  item: PendingItem;
  onClose: () => void;
}) {
  const [message, setMessage] = useState<{ key: string; wrong: boolean } | null>(null);
  const pad = usePinKeypad(
    (pin) => gate.resolve(item, pin),
    (answer) => {
      if (answer === 'ok') onClose();
      else if (answer === 'wrong') setMessage({ key: 'pinWrongOrDenied', wrong: true });
      else setMessage({ key: answer instanceof Error ? 'approvalRejected' : answer, wrong: false });
    },
  );

  function key(k: string) {
    if (pad.key(k)) setMessage(null);
  }
  useCardTap((marker) => {
    if (pad.card(marker)) setMessage(null);
  }, true);

  return (
    <div class="dialog-backdrop" onClick={onClose}>
      <div
        class="dialog order-sheet approval-resolve"
        role="dialog"
        aria-label={item.label}
        onClick={(e) => e.stopPropagation()}
      >
        <h2 class="dialog-title">{item.label}</h2>
        <h3>{texts.t('managerPin')}</h3>
        <PinPad
          digits={pad.digits}
          length={pinLength()}
          wrong={message?.wrong ?? false}
          message={message ? texts.t(message.key) : ''}
          onKey={key}
          disabled={pad.busy}
        />
        <button type="button" class="dialog-close" onClick={onClose}>
          {texts.t('close')}
        </button>
      </div>
    </div>
  );
}
