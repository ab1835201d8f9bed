// The refund of chosen lines, in two steps. First the lines, where the money
// goes back, the reason and what the check becomes: the hub's preview for the
// chosen set when it has come, the local plan until then. "Continue" fixes the
// amount; then the manager's PIN (none for a person allowed to refund). An
// approved refund is pushed at once, and "sent" is said only once the hub took it.
import { useEffect, useRef, useState } from 'preact/hooks';
import { useRehearsing } from '../approvals/approvalContext';
import type { PosEvent } from '../core/events';
import { formatMoney } from '../core/locale';
import { type OrderDetail, refundLines } from '../core/orders';
import type { Texts } from '../i18n/texts';
import {
  REFUND_REASONS,
  type RefundPreview,
  canContinue,
  reasonText,
  refundPayload,
  setKey,
  shownPlan,
} from '../refunds/refundPlan';
import { type PushOutcome, REFUND, type RefundPort } from '../refunds/refundPort';
import type { BackLayers } from '../shell/backLayers';
import { tenderName } from './CheckHistoryScreen';
import { OrderApprovalPad } from './OrderApprovalPad';
import { OrderSheet } from './OrderSheet';

export interface RefundDialogProps {
  texts: Texts;
  layers: BackLayers;
  employeeId: string;
  port: RefundPort;
  label: string;
  checkId: string;
  detail: OrderDetail;
  // The refund reached the hub.
  onDone: () => void;
  onClose: () => void;
}

// The tenders a target line can name.
const NAMEABLE = ['cash', 'card', 'payme', 'click', 'uzum', 'gift'];

const STATUS_TEXT = { refunded: 'statusRefunded', partially_refunded: 'statusPartlyRefunded' } as const;

const RESULT_TEXT: Record<PushOutcome, string> = {
  sent: 'refundSent',
  unsent: 'refundUnconfirmed',
  rejected: 'refundNotAccepted',
};

type Step =
  | { kind: 'pick' }
  | { kind: 'pin'; event: PosEvent; amount: number }
  | { kind: 'sending'; amount: number }
  | { kind: 'result'; outcome: PushOutcome; amount: number };

export function RefundDialog(props: RefundDialogProps) {
  const { texts, layers, employeeId, port, label, checkId, detail, onClose } = props;
  const rehearsing = useRehearsing();
  const [chosen, setChosen] = useState<string[]>([]);
  const [previews, setPreviews] = useState<ReadonlyMap<string, RefundPreview>>(new Map());
  const [reason, setReason] = useState<string | null>(null);
  const [note, setNote] = useState('');
  const [step, setStep] = useState<Step>({ kind: 'pick' });
  const open = useRef(true);
  const confirmed = useRef<string | null>(null);
  useEffect(
    () => () => {
      open.current = false;
    },
    [],
  );
  const money = (tiyin: number) => formatMoney(tiyin, texts.locale);
  const lines = refundLines(detail, checkId);
  const key = setKey(chosen);

  const ask = async (ids: string[]) => {
    const preview = await port.preview(employeeId, checkId, ids);
    if (preview && open.current) setPreviews((m) => new Map(m).set(setKey(ids), preview));
    return preview;
  };
  // Each chosen set asks the hub once, in the background.
  useEffect(() => {
    if (chosen.length > 0 && !previews.has(key)) void ask(chosen);
  }, [key]);

  const plan = chosen.length > 0 ? shownPlan(detail, checkId, chosen, previews.get(key) ?? null) : null;
  const ready = plan !== null && canContinue(plan, reason);

  // The amount is fixed before the PIN: the preview of this set, asked once
  // more when it has not come, else the local figures.
  async function freeze() {
    if (!plan || reason === null) return;
    const fixed = previews.has(key) ? plan : shownPlan(detail, checkId, chosen, await ask(chosen));
    const payload = refundPayload(checkId, chosen, fixed, reasonText(reason, note));
    if (!payload || !open.current) return;
    setStep({ kind: 'pin', event: port.refundEvent(employeeId, payload), amount: payload.amounts.refund_grand_total });
  }

  // Approved and queued, or waiting in the approvals list.
  function approved(event: PosEvent, amount: number) {
    if (port.waitsForApproval(event.id)) return onClose();
    setStep({ kind: 'sending', amount });
    // The gate queues the event right after this returns.
    queueMicrotask(() => {
      void port.pushed(event.id).then((outcome) => {
        if (outcome === 'sent') props.onDone();
        if (open.current) setStep({ kind: 'result', outcome, amount });
      });
    });
  }

  const toggle = (id: string) => setChosen((c) => (c.includes(id) ? c.filter((x) => x !== id) : [...c, id]));

  if (step.kind !== 'pick') {
    const amount = money(step.amount);
    const summary = [label, texts.t('refundCheck'), amount].join(' · ');
    return (
      <OrderSheet layers={layers} title={label} onClose={onClose} class="refund-dialog">
        {step.kind === 'pin' && (
          <>
            {port.refundsAlone(employeeId) ? (
              <>
                <p class="refund-summary">{summary}</p>
                <button
                  type="button"
                  class="danger"
                  onClick={() => {
                    // A second tap before the screen changed queues nothing more.
                    if (step.event.id === confirmed.current) return;
                    confirmed.current = step.event.id;
                    port.queue(step.event);
                    approved(step.event, step.amount);
                  }}
                >
                  {texts.t('refundConfirm', { amount })}
                </button>
              </>
            ) : (
              <>
                <p class="refund-pin-prompt">{texts.t('managerPinRefund')}</p>
                <OrderApprovalPad
                  texts={texts}
                  permission={REFUND}
                  // Only a linked terminal has this screen, and there the gate approves.
                  approve={async () => ({ kind: 'wrong' })}
                  summary={summary}
                  ready
                  onApproved={() => {
                    port.queue(step.event);
                    if (!rehearsing()) approved(step.event, step.amount);
                  }}
                />
              </>
            )}
            <button type="button" onClick={() => setStep({ kind: 'pick' })}>
              {texts.t('back')}
            </button>
          </>
        )}
        {step.kind === 'sending' && <p role="status">{texts.t('loading')}</p>}
        {step.kind === 'result' && (
          <>
            <p
              class={`refund-result ${step.outcome === 'sent' ? 'tone-success' : 'tone-danger'}`}
              role={step.outcome === 'sent' ? 'status' : 'alert'}
              data-testid="refund-result"
            >
              {texts.t(RESULT_TEXT[step.outcome], { amount })}
            </p>
            {step.outcome === 'sent' && <p class="refund-fiscal">{texts.t('refundFiscalNote')}</p>}
            <button type="button" class="primary" onClick={onClose}>
              {texts.t('close')}
            </button>
          </>
        )}
      </OrderSheet>
    );
  }

  const source = plan?.source;
  return (
    <OrderSheet layers={layers} title={label} onClose={onClose} class="refund-dialog">
      <ul class="refund-lines">
        {lines.map((line) => (
          <li key={line.id}>
            {line.refunded ? (
              <span class="refund-line done">
                <span>{`${line.name} · ${line.qty}`}</span>
                <span class="history-badge refunded">{texts.t('alreadyRefunded')}</span>
              </span>
            ) : (
              <label class="refund-line">
                <input type="checkbox" checked={chosen.includes(line.id)} onChange={() => toggle(line.id)} />
                <span>{`${line.name} · ${line.qty}`}</span>
                <span class="money">{money(line.total)}</span>
              </label>
            )}
          </li>
        ))}
      </ul>
      <div class="refund-target">
        <h3>{texts.t('refundTo')}</h3>
        {!plan ? (
          <p>{texts.t('pickLines')}</p>
        ) : source ? (
          NAMEABLE.includes(source.tender) && (
            <p class="refund-to" data-testid="refund-to">
              <span>{tenderName(texts, source.tender)}</span>
              <span class="money">{money(plan.amounts.refund_grand_total)}</span>
            </p>
          )
        ) : (
          <p class="tone-danger">{texts.t('refundNoSource', { amount: money(plan.amounts.refund_grand_total) })}</p>
        )}
      </div>
      <label class="refund-field">
        {texts.t('pickReason')}
        <select value={reason ?? ''} onChange={(e) => setReason(e.currentTarget.value || null)}>
          <option value="" />
          {REFUND_REASONS.map((r) => (
            <option key={r} value={r}>
              {texts.t(r)}
            </option>
          ))}
        </select>
      </label>
      <label class="refund-field">
        {texts.t('noteOptional')}
        <input type="text" value={note} onInput={(e) => setNote(e.currentTarget.value)} />
      </label>
      {plan && (
        <p class="refund-status">
          {texts.t('checkBecomes')}: <strong>{texts.t(STATUS_TEXT[plan.statusAfter])}</strong>
        </p>
      )}
      <p class="refund-fiscal">{texts.t('refundFiscalNote')}</p>
      <button type="button" class="primary" disabled={!ready} onClick={() => void freeze()}>
        {texts.t('refundContinue')}
      </button>
    </OrderSheet>
  );
}
