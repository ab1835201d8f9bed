// The bell in the top bar: the number of unread notifications and news, and
// the sheet that lists them. Messages come from other people: they are shown
// as text, never as markup.
import { Bell } from 'lucide-preact';
import { useEffect, useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import {
  type InboxMessage,
  type InboxTab,
  ageLabel,
  badgeText,
  opensMealQueue,
  startTab,
  unreadOf,
} from '../inbox/inboxRules';
import type { InboxFeed } from '../inbox/useInboxFeed';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

const AGE_EVERY_MS = 30_000;
const TABS: readonly [InboxTab, string, string][] = [
  ['inbox', 'ntfTitle', 'ntfEmpty'],
  ['news', 'ntfNews', 'ntfNewsEmpty'],
];

export interface InboxBellProps {
  texts: Texts;
  layers: BackLayers;
  feed: InboxFeed;
  // The staff meal queue, when this person may see it.
  onMealQueue?: () => void;
}

export function InboxBell({ texts, layers, feed, onMealQueue }: InboxBellProps) {
  const [tab, setTab] = useState<InboxTab | null>(null);
  const unread = unreadOf(feed.inbox) + unreadOf(feed.news);
  const label = texts.t('ntfTitle') + (unread > 0 ? `: ${texts.t('ntfUnread', { n: unread })}` : '');
  return (
    <>
      <button
        type="button"
        class="topbar-action inbox-bell"
        aria-label={label}
        data-testid="inbox-bell"
        onClick={() => {
          feed.refresh();
          setTab(startTab(feed.inbox, feed.news));
        }}
      >
        <Bell aria-hidden="true" />
        {unread > 0 && <span class="inbox-badge">{badgeText(unread)}</span>}
      </button>
      {tab && (
        <InboxSheet
          texts={texts}
          layers={layers}
          feed={feed}
          tab={tab}
          onTab={setTab}
          onMealQueue={onMealQueue}
          onClose={() => setTab(null)}
        />
      )}
    </>
  );
}

function InboxSheet({
  texts,
  layers,
  feed,
  tab,
  onTab,
  onMealQueue,
  onClose,
}: InboxBellProps & { tab: InboxTab; onTab: (tab: InboxTab) => void; onClose: () => void }) {
  const [open, setOpen] = useState<InboxMessage | null>(null);
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), AGE_EVERY_MS);
    return () => clearInterval(timer);
  }, []);
  const age = (m: InboxMessage) => ageLabel(m.createdAt, now, (key, params) => texts.t(key, params));
  const list = feed[tab];
  const choose = (m: InboxMessage) => {
    if (!m.read) feed.markRead(m.id, tab);
    if (onMealQueue && opensMealQueue(m.link)) {
      onClose();
      onMealQueue();
    } else setOpen(m);
  };
  return (
    <OrderSheet layers={layers} title={texts.t('ntfTitle')} onClose={onClose} class="inbox-sheet">
      <div class="inbox-tabs" role="tablist">
        {TABS.map(([key, title]) => {
          const n = unreadOf(feed[key]);
          return (
            <button
              type="button"
              role="tab"
              key={key}
              aria-selected={tab === key}
              onClick={() => {
                setOpen(null);
                onTab(key);
              }}
            >
              {texts.t(title)}
              {n > 0 ? ` (${n})` : ''}
            </button>
          );
        })}
      </div>
      {open ? (
        <article class="inbox-open" data-testid="inbox-open">
          <small class="inbox-age">{age(open)}</small>
          <p>{open.body ?? open.title}</p>
          <button type="button" class="quiet" onClick={() => setOpen(null)}>
            {texts.t('back')}
          </button>
        </article>
      ) : list.length === 0 ? (
        <p class="inbox-empty">{texts.t(TABS.find(([key]) => key === tab)![2])}</p>
      ) : (
        <ul class="inbox-list" data-testid="inbox-list">
          {list.map((m) => (
            <li key={m.id}>
              <button
                type="button"
                class="inbox-item"
                data-read={m.read}
                data-severity={m.severity ?? 'info'}
                onClick={() => choose(m)}
              >
                <span class="inbox-item-title">
                  {m.title}
                  {m.resolved && <small class="inbox-resolved"> · {texts.t('ntfResolved')}</small>}
                </span>
                {m.body && <span class="inbox-preview">{m.body}</span>}
                <small class="inbox-age">{age(m)}</small>
              </button>
            </li>
          ))}
        </ul>
      )}
      <button type="button" class="inbox-mark-all" disabled={unreadOf(list) === 0} onClick={() => feed.readAll(tab)}>
        {texts.t('ntfMarkAll')}
      </button>
    </OrderSheet>
  );
}
