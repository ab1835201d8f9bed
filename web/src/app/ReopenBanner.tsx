// The banner about a check this terminal reopened: the previous total, the
// card payments to cancel on the bank terminal (that banner stays until
// "Got it", or the guest is charged twice) and the fiscal warning. Without
// card payments it leaves once the cashier leaves that order.
import { useEffect, useState } from 'preact/hooks';
import { formatMoney } from '../core/locale';
import type { Texts } from '../i18n/texts';
import { type ReopenedNote, reopenedNoteKept } from '../refunds/reopenRules';
import { tenderName } from './CheckHistoryScreen';

export interface ReopenedNoteState {
  note: ReopenedNote | null;
  show(note: ReopenedNote): void;
  clear(): void;
}

export function useReopenedNote(activeOrderId: string | null): ReopenedNoteState {
  const [note, setNote] = useState<ReopenedNote | null>(null);
  useEffect(() => {
    if (note && !reopenedNoteKept(note, activeOrderId)) setNote(null);
  }, [activeOrderId]);
  return { note, show: setNote, clear: () => setNote(null) };
}

export function ReopenBanner({ texts, state }: { texts: Texts; state: ReopenedNoteState }) {
  const { note } = state;
  if (!note) return null;
  const money = (tiyin: number) => formatMoney(tiyin, texts.locale);
  const card = note.cardPayments.length > 0;
  return (
    <div
      class={`shell-banner ${card ? 'tone-danger' : 'tone-warning'} hub-note`}
      role="status"
      data-testid="reopened-check"
    >
      <strong>
        {note.previousTotal === null
          ? texts.t('reopenCheck')
          : texts.t('reopenedCheck', { amount: money(note.previousTotal) })}
      </strong>
      {card && (
        <span>
          {texts.t('reopenTerminalWarn', {
            payments: note.cardPayments.map((p) => `${tenderName(texts, p.tender)} ${money(p.amount)}`).join(', '),
          })}{' '}
          {texts.t('reopenTerminalWarnHint')}
        </span>
      )}
      {note.fiscal && <span>{texts.t('reopenFiscalWarn')}</span>}
      {card && (
        <button type="button" onClick={state.clear}>
          {texts.t('gotIt')}
        </button>
      )}
    </div>
  );
}
