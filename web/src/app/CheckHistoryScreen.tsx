// The checks closed today at the hub: a search over them, one card per check,
// and from a card its details, the refund and the reopening. Everything is
// read from the hub; without it the screen shows only the error and "Try again".
import { useEffect, useState } from 'preact/hooks';
import { formatMoney } from '../core/locale';
import { tenderTermOf } from '../core/printTemplate';
import { staffCallText, type StaffCallError } from '../hub/staffError';
import type { Texts } from '../i18n/texts';
import { type HistoryCheck, closingTime, matchesSearch } from '../refunds/history';
import type { RefundPort } from '../refunds/refundPort';
import type { ReopenedNote } from '../refunds/reopenRules';
import type { BackLayers } from '../shell/backLayers';
import { CheckHistoryDetails } from './CheckHistoryDetails';
import './checkHistory.css';

export interface CheckHistoryScreenProps {
  texts: Texts;
  layers: BackLayers;
  employeeId: string;
  port: RefundPort;
  // A check reopened at the hub: its order is to be opened here.
  onReopened: (note: ReopenedNote) => void;
}

// "#12 · Table 4, 5 · Check 2": what a check is called on its card and in its dialogs.
export function checkLabel(texts: Texts, check: HistoryCheck): string {
  return [
    check.orderNumber && `#${check.orderNumber}`,
    check.tables.length > 0 && `${texts.t('table')} ${check.tables.join(', ')}`,
    check.multi && texts.t('checkN', { n: check.seq }),
  ]
    .filter(Boolean)
    .join(' · ');
}

// Why the hub's answer is missing, with "Try again".
export function HistoryError({ texts, error, onRetry }: { texts: Texts; error: StaffCallError; onRetry: () => void }) {
  return (
    <div class="history-error" role="alert">
      <p>{texts.t(staffCallText(error, 'ordersOffline'))}</p>
      <button type="button" class="primary" onClick={onRetry}>
        {texts.t('retry')}
      </button>
    </div>
  );
}

export const tenderName = (texts: Texts, tender: string): string => {
  const term = tenderTermOf(tender);
  return term ? texts.t(term) : tender;
};

const STATUS_BADGE: Partial<Record<string, string>> = {
  refunded: 'statusRefunded',
  partially_refunded: 'statusPartlyRefunded',
};

export function CheckHistoryScreen({ texts, layers, employeeId, port, onReopened }: CheckHistoryScreenProps) {
  const [checks, setChecks] = useState<HistoryCheck[] | null>(null);
  const [failure, setFailure] = useState<StaffCallError | null>(null);
  const [query, setQuery] = useState('');
  const [open, setOpen] = useState<HistoryCheck | null>(null);
  const money = (tiyin: number) => formatMoney(tiyin, texts.locale);

  const load = async () => {
    const answer = await port.list(employeeId);
    if (answer.ok) {
      setFailure(null);
      setChecks(answer.value);
    } else {
      setFailure(answer.error);
      setChecks(null);
    }
  };
  useEffect(() => void load(), [employeeId]);

  const shown = checks?.filter((c) => matchesSearch(c, query)) ?? [];
  return (
    <section class="check-history" data-testid="check-history">
      {failure ? (
        <HistoryError texts={texts} error={failure} onRetry={() => void load()} />
      ) : checks === null ? (
        <p class="history-empty">{texts.t('loading')}</p>
      ) : (
        <>
          <header class="history-head">
            <h2>{texts.t('closedToday')}</h2>
            <input
              type="search"
              class="history-search"
              placeholder={texts.t('histSearch')}
              aria-label={texts.t('histSearch')}
              value={query}
              onInput={(e) => setQuery(e.currentTarget.value)}
            />
          </header>
          {shown.length === 0 ? (
            <p class="history-empty">{texts.t(checks.length === 0 ? 'noClosedChecks' : 'searchEmpty')}</p>
          ) : (
            <ul class="history-list">
              {shown.map((check) => {
                const badge = STATUS_BADGE[check.status];
                return (
                  <li key={check.checkId} class="history-card" data-testid="history-card">
                    <div class="history-card-head">
                      <strong>{checkLabel(texts, check)}</strong>
                      {badge && <span class={`history-badge ${check.status}`}>{texts.t(badge)}</span>}
                    </div>
                    <span class="history-sub">
                      {[closingTime(check), check.serverName].filter(Boolean).join(' · ')}
                    </span>
                    <dl class="history-fields">
                      <dt>{texts.t('amountDue')}</dt>
                      <dd class="money">{money(check.grandTotal)}</dd>
                      <dt>{texts.t('paymentTypes')}</dt>
                      <dd>{check.tenders.map((t) => tenderName(texts, t)).join(', ')}</dd>
                    </dl>
                    <button type="button" onClick={() => setOpen(check)}>
                      {texts.t('details')}
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </>
      )}
      {open && (
        <CheckHistoryDetails
          texts={texts}
          layers={layers}
          employeeId={employeeId}
          port={port}
          check={open}
          onChanged={() => void load()}
          onReopened={onReopened}
          onClose={() => setOpen(null)}
        />
      )}
    </section>
  );
}
