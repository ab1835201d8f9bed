// The actions the hub refused, on every screen: "The server rejected {n}
// actions" with the first lines, and the whole list on demand, until someone
// presses "Got it". The list is the hub link's journal, so it outlives a
// restart. Refusals another approval can cure never show here: they go back
// to the approval list.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { PendingApprovals } from '../approvals/pendingApprovals';
import { requeueRejected } from '../approvals/rejectedRequeue';
import { reapprovalLabel, rejectedLine } from '../approvals/rejectedRules';
import type { OrderFacts } from '../core/approvals';
import type { PosEvent } from '../core/events';
import { uuidv7 } from '../core/ids';
import type { Listener } from '../hub/serverLink';
import type { RejectedItem } from '../hub/syncRules';
import type { Texts } from '../i18n/texts';
import './rejected.css';

export interface RejectedLink {
  readonly rejected: readonly RejectedItem[];
  subscribe(listener: Listener): () => void;
  settleRejected(eventIds: readonly string[]): Promise<void>;
  clearRejected(): Promise<void>;
}

export interface RejectedListProps {
  texts: Texts;
  link: RejectedLink;
  pending: PendingApprovals;
  factsOf(event: PosEvent): OrderFacts;
  // The table labels of the event's order, when known.
  tablesOf(event: PosEvent): string | null;
}

const SHOWN = 3;

export function RejectedList({ texts, link, pending, factsOf, tablesOf }: RejectedListProps) {
  const [items, setItems] = useState<readonly RejectedItem[]>([]);
  const [all, setAll] = useState(false);
  // The latest orders and tables, for refusals that arrive later.
  const current = useRef({ texts, factsOf, tablesOf });
  current.current = { texts, factsOf, tablesOf };
  useEffect(() => {
    // The stored waiting list first: an event already waiting is not added twice.
    let chain = pending.load().catch(() => {});
    const sendBack = (batch: readonly RejectedItem[]) => {
      chain = chain
        .then(async () => {
          const { texts, factsOf, tablesOf } = current.current;
          const back = await requeueRejected(batch, {
            pending,
            factsOf,
            labelOf: (event) => reapprovalLabel(event, tablesOf(event), texts),
            newId: uuidv7,
            now: Date.now,
          });
          await link.settleRejected(back);
        })
        .catch(() => {})
        .then(() => setItems(link.rejected));
    };
    sendBack(link.rejected);
    return link.subscribe((message) => {
      if (message.kind === 'rejected') sendBack(message.items);
    });
  }, [link, pending]);

  if (items.length === 0) return null;
  const line = (item: RejectedItem) => rejectedLine(item, tablesOf(item.event), texts);
  const seen = async () => {
    setAll(false);
    await link.clearRejected().catch(() => {});
    setItems(link.rejected);
  };
  return (
    <section class="rejected-banner tone-danger" role="alert" data-testid="rejected-banner">
      <strong>
        <span class="rejected-mark" aria-hidden="true">
          !
        </span>{' '}
        {texts.t('rejectedTitle', { n: items.length })}
      </strong>
      <ul>
        {items.slice(0, SHOWN).map((item) => (
          <li key={item.event.id}>{line(item)}</li>
        ))}
      </ul>
      {items.length > SHOWN && <p>{texts.t('rejectedMore', { n: items.length - SHOWN })}</p>}
      <div class="rejected-actions">
        {items.length > SHOWN && (
          <button type="button" onClick={() => setAll(true)}>
            {texts.t('rejectedShowAll')}
          </button>
        )}
        <button type="button" onClick={() => void seen()}>
          {texts.t('gotIt')}
        </button>
      </div>
      {all && (
        <div class="dialog-backdrop" onClick={() => setAll(false)}>
          <div
            class="dialog order-sheet rejected-all"
            role="dialog"
            aria-label={texts.t('rejectedTitle', { n: items.length })}
            onClick={(e) => e.stopPropagation()}
          >
            <h2 class="dialog-title">{texts.t('rejectedTitle', { n: items.length })}</h2>
            <ul>
              {items.map((item) => (
                <li key={item.event.id}>{line(item)}</li>
              ))}
            </ul>
            <button type="button" onClick={() => void seen()}>
              {texts.t('gotIt')}
            </button>
            <button type="button" class="dialog-close" onClick={() => setAll(false)}>
              {texts.t('close')}
            </button>
          </div>
        </div>
      )}
    </section>
  );
}
