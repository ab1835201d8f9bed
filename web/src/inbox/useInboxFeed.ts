// The signed-in person's notifications and news, kept fresh in the
// background: at once, every minute while the page is visible, on every new
// notification the hub announces, and whenever the bell opens. A failed
// refresh keeps what was shown.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { InboxPort } from './inboxPort';
import type { InboxMessage, InboxTab } from './inboxRules';

export const FEED_EVERY_MS = 60_000;

export interface InboxFeed {
  inbox: readonly InboxMessage[];
  news: readonly InboxMessage[];
  refresh(): void;
  markRead(id: string, tab: InboxTab): void;
  readAll(tab: InboxTab): void;
}

export function useInboxFeed(port: InboxPort | undefined, employeeId: string | null): InboxFeed | null {
  const [lists, setLists] = useState<{ inbox: InboxMessage[]; news: InboxMessage[] }>({ inbox: [], news: [] });
  const adapter = useMemo(() => (port && employeeId ? port.adapterFor(employeeId) : null), [port, employeeId]);
  const current = useRef(adapter);
  current.current = adapter;

  const refresh = () => {
    const asked = adapter;
    if (!asked) return;
    void Promise.all([asked.loadInbox(), asked.loadNews()]).then(
      ([inbox, news]) => {
        if (current.current === asked) setLists({ inbox, news });
      },
      () => undefined, // the next refresh tries again
    );
  };

  useEffect(() => {
    setLists({ inbox: [], news: [] });
    if (!adapter || !port) return;
    refresh();
    const timer = setInterval(() => {
      if (!document.hidden) refresh();
    }, FEED_EVERY_MS);
    const unsubscribe = port.subscribe(refresh);
    return () => {
      clearInterval(timer);
      unsubscribe();
    };
  }, [adapter]);

  if (!adapter) return null;
  // Shown read at once; a refusal brings the hub's state back.
  const marked = (tab: InboxTab, hit: (m: InboxMessage) => boolean, send: () => Promise<void>) => {
    setLists((l) => ({ ...l, [tab]: l[tab].map((m) => (hit(m) ? { ...m, read: true } : m)) }));
    send().catch(refresh);
  };
  return {
    ...lists,
    refresh,
    markRead: (id, tab) =>
      marked(
        tab,
        (m) => m.id === id,
        () => adapter.markRead(id, tab),
      ),
    readAll: (tab) =>
      marked(
        tab,
        () => true,
        () => adapter.readAll(tab),
      ),
  };
}
