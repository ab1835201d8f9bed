// The bell's way to the hub: each call with the person's own session.
// Without a session or a connection the lists are empty and the marks do
// nothing (no error is shown); any other failure is passed on.
import { OfflineError } from '../hub/call';
import type { StaffCalls } from '../hub/staffCalls';
import { type InboxMessage, type InboxTab, inboxOf, newsOf } from './inboxRules';

export interface InboxAdapter {
  loadInbox(): Promise<InboxMessage[]>;
  loadNews(): Promise<InboxMessage[]>;
  markRead(id: string, tab: InboxTab): Promise<void>;
  readAll(tab: InboxTab): Promise<void>;
}

export interface InboxPort {
  adapterFor(employeeId: string): InboxAdapter;
  // Calls the listener for every new notification the hub announces.
  subscribe(listener: () => void): () => void;
}

const BASE: Record<InboxTab, string> = { inbox: '/me/inbox', news: '/me/news' };

export function inboxPort(calls: StaffCalls, subscribe: InboxPort['subscribe']): InboxPort {
  return {
    subscribe,
    adapterFor(employeeId) {
      // The answer, or `quiet` without a session or a connection.
      async function ask<T>(path: string, method: 'GET' | 'POST', quiet: T, read: (answer: unknown) => T) {
        const session = await calls.sessionFor(employeeId);
        if (!session) return quiet;
        try {
          const answer = await calls.call<unknown>(path, {
            method,
            auth: { staff: session },
            ...(method === 'POST' ? { body: {} } : {}),
          });
          return read(answer);
        } catch (error) {
          if (error instanceof OfflineError) return quiet;
          throw error;
        }
      }
      return {
        loadInbox: () => ask('/me/inbox?limit=50', 'GET', [], inboxOf),
        loadNews: () => ask('/me/news?all=true', 'GET', [], newsOf),
        markRead: (id, tab) => ask(`${BASE[tab]}/${encodeURIComponent(id)}/read`, 'POST', undefined, () => undefined),
        readAll: (tab) => ask(`${BASE[tab]}/read-all`, 'POST', undefined, () => undefined),
      };
    },
  };
}
