// Waiter shares: the servers' part of the order split equally or by hand,
// with a reason for the change. Edit access saves with a button, pin access
// ends with the manager's PIN (the line above it names the table and every
// server with their percent), view access only shows the split.
import { useState } from 'preact/hooks';
import { formatPercent } from '../core/locale';
import { type OrderState, type ServerShare, helperIds, sharerIds, sharesMode } from '../core/orders';
import type { Texts } from '../i18n/texts';
import { SERVER_SHARES, type SharesAccess } from '../orders/access';
import type { Approve } from '../orders/approval';
import {
  SHARES_TOTAL_BP,
  SHARE_REASONS,
  type SharesMode,
  evenSplit,
  fieldsOf,
  proposal,
  sentReason,
  sharesPlan,
  typed,
} from '../orders/shares';
import type { BackLayers } from '../shell/backLayers';
import { OrderApprovalPad } from './OrderApprovalPad';
import { OrderSheet } from './OrderSheet';

export interface OrderSharesDialogProps {
  texts: Texts;
  layers: BackLayers;
  order: OrderState;
  place: string;
  access: SharesAccess;
  nameOf: (employeeId: string) => string;
  approve: Approve;
  onSave: (shares: ServerShare[] | null, reason: string, authorizedBy?: string) => void;
  onClose: () => void;
}

export function OrderSharesDialog(p: OrderSharesDialogProps) {
  const { texts, order } = p;
  const sharers = sharerIds(order);
  const helpers = helperIds(order);
  const [mode, setMode] = useState<SharesMode>(() => sharesMode(order));
  const [fields, setFields] = useState(() => fieldsOf(proposal(sharers, order.serverShares), texts.locale));
  const [reason, setReason] = useState<string | null>(null);
  const [note, setNote] = useState('');
  const plan = sharesPlan(sharers, order.serverShares, mode, fields);
  const ready = typeof plan === 'object' && reason !== null;
  const editable = p.access !== 'view';

  function choose(next: SharesMode) {
    if (next === mode) return;
    setMode(next);
    setReason(null);
    if (next === 'manual') setFields(fieldsOf(proposal(sharers, order.serverShares), texts.locale));
  }

  // The split shown beside the names where there are no fields: the split in
  // force, or the even one.
  const shown = mode === 'manual' ? proposal(sharers, order.serverShares) : evenSplit(sharers);
  const percentOf = (id: string) => formatPercent(shown.find((s) => s.employee_id === id)?.share_bp ?? 0, texts.locale);
  const names = (shares: readonly ServerShare[]) =>
    shares.map((s) => `${p.nameOf(s.employee_id)} ${formatPercent(s.share_bp, texts.locale)}`).join(', ');
  const save = (authorizedBy?: string) => {
    if (typeof plan !== 'object' || reason === null) return;
    p.onSave(plan.shares, sentReason(texts.t(reason), note), authorizedBy);
  };

  return (
    <OrderSheet layers={p.layers} title={texts.t('waiterShares')} onClose={p.onClose} class="shares-dialog">
      {editable && (
        <div class="segmented" role="tablist">
          {(['equal', 'manual'] as const).map((m) => (
            <button type="button" role="tab" key={m} aria-selected={mode === m} onClick={() => choose(m)}>
              {texts.t(m === 'equal' ? 'sharesEqual' : 'sharesManual')}
            </button>
          ))}
        </div>
      )}
      <ul class="share-list" data-testid="share-list">
        {sharers.map((id) => (
          <li key={id}>
            <span>{p.nameOf(id)}</span>
            {mode === 'manual' && editable ? (
              <label class="share-field">
                <input
                  type="text"
                  inputMode="decimal"
                  aria-label={p.nameOf(id)}
                  value={fields[id] ?? ''}
                  onInput={(e) =>
                    setFields(typed(fields, sharers, id, (e.target as HTMLInputElement).value, texts.locale))
                  }
                />
                %
              </label>
            ) : (
              <span class="share-percent">{percentOf(id)}</span>
            )}
          </li>
        ))}
      </ul>
      {helpers.length > 0 && (
        <>
          <h3>{texts.t('sharesHelpers')}</h3>
          <ul class="share-list">
            {helpers.map((id) => (
              <li key={id}>{p.nameOf(id)}</li>
            ))}
          </ul>
        </>
      )}
      {plan === 'needTwo' && <p class="hint">{texts.t('sharesNeedTwo')}</p>}
      {plan === 'invalid' && (
        <p class="entry-reason">
          {texts.t('sharesMustTotal', { total: formatPercent(SHARES_TOTAL_BP, texts.locale) })}
        </p>
      )}
      {!editable && <p class="hint">{texts.t('shareReadOnly')}</p>}
      {editable && plan !== 'needTwo' && (
        <>
          <h3>{texts.t('reason')}</h3>
          <div class="void-reasons">
            {SHARE_REASONS[mode].map((key) => (
              <button type="button" key={key} aria-pressed={reason === key} onClick={() => setReason(key)}>
                {texts.t(key)}
              </button>
            ))}
          </div>
          <label class="field">
            {texts.t('note')}
            <input type="text" value={note} onInput={(e) => setNote((e.target as HTMLInputElement).value)} />
          </label>
        </>
      )}
      {p.access === 'pin' && plan !== 'needTwo' && (
        <OrderApprovalPad
          texts={texts}
          permission={SERVER_SHARES}
          approve={p.approve}
          summary={[
            p.place,
            texts.t('approvalActShares'),
            names(typeof plan === 'object' ? (plan.shares ?? evenSplit(sharers)) : []),
          ]
            .filter(Boolean)
            .join(' · ')}
          ready={ready}
          orderId={order.orderId}
          onApproved={save}
        />
      )}
      <div class="sheet-actions">
        <button type="button" onClick={p.onClose}>
          {texts.t(editable ? 'cancel' : 'close')}
        </button>
        {p.access === 'edit' && (
          <button type="button" class="primary" disabled={!ready} onClick={() => save()}>
            {texts.t('save')}
          </button>
        )}
      </div>
    </OrderSheet>
  );
}
