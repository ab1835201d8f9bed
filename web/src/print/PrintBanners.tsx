// The danger strips about paper that did not come out: the stations the last
// sending left without a ticket, the jobs the hub says failed, and local
// prints the hub refused to take.
import { useEffect, useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import { type PrintFailure, type PrintNoticeState, type PrintNotices, failuresTitle } from './printNotices';

// The place of a failed job: the table and the order number, each when known.
export function failurePlace(failure: PrintFailure, t: (key: string) => string): string {
  return [
    failure.table ? `${t('table')} ${failure.table}` : null,
    failure.orderNumber ? `#${failure.orderNumber}` : null,
  ]
    .filter(Boolean)
    .join(' · ');
}

export function failureLine(failure: PrintFailure, t: (key: string) => string): string {
  const what = t(failure.expired ? 'printJobExpired' : 'printJobFailedHint');
  const place = failurePlace(failure, t);
  return place ? `${place} — ${what}` : what;
}

export function PrintBanners({ texts, notices }: { texts: Texts; notices: PrintNotices }) {
  const [state, setState] = useState<PrintNoticeState>(notices.state);
  useEffect(() => notices.subscribe(setState), [notices]);
  const t = (key: string) => texts.t(key);
  return (
    <>
      {state.stations.length > 0 && (
        <section class="rejected-banner tone-danger" role="alert" data-testid="kitchen-not-printed">
          <strong>
            <span class="rejected-mark" aria-hidden="true">
              !
            </span>{' '}
            {t('kitchenNotPrinted')}
          </strong>
          <p>{texts.t('kitchenTellByHand', { list: state.stations.join(', ') })}</p>
          <div class="rejected-actions">
            <button type="button" onClick={() => notices.clearStations()}>
              {t('gotIt')}
            </button>
          </div>
        </section>
      )}
      {state.failures.length > 0 && (
        <section class="rejected-banner tone-danger" role="alert" data-testid="print-failures">
          <strong>
            <span class="rejected-mark" aria-hidden="true">
              !
            </span>{' '}
            {t(failuresTitle(state.failures))}
          </strong>
          <ul>
            {state.failures.map((f) => (
              <li key={f.jobId}>{failureLine(f, t)}</li>
            ))}
          </ul>
          <p>{t('printJobTellKitchen')}</p>
          <div class="rejected-actions">
            <button type="button" onClick={() => notices.clearFailures()}>
              {t('gotIt')}
            </button>
          </div>
        </section>
      )}
      {state.refused > 0 && (
        <section class="rejected-banner tone-warning" role="status" data-testid="prints-refused">
          <span class="rejected-mark" aria-hidden="true">
            !
          </span>{' '}
          {texts.t('printsRefused', { n: state.refused })}
        </section>
      )}
    </>
  );
}
