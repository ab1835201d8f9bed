// The person's notifications and the product news as the bell shows them:
// rows from the hub read without trusting their shape, unread counts, and
// the age of a message.

export type InboxTab = 'inbox' | 'news';
export type Severity = 'info' | 'warning' | 'critical';

export interface InboxMessage {
  id: string;
  kind?: string;
  title: string;
  body: string | null;
  createdAt: string;
  read: boolean;
  link: string | null;
  resolved: boolean;
  severity?: Severity;
}

type Row = Record<string, unknown>;
const SEVERITIES: readonly string[] = ['info', 'warning', 'critical'];

const idText = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const textOrNull = (v: unknown) => (typeof v === 'string' ? v : null);
const rowsOf = (answer: unknown, name: string): Row[] => {
  const list = typeof answer === 'object' && answer !== null ? (answer as Row)[name] : undefined;
  return Array.isArray(list) ? list.filter((r): r is Row => typeof r === 'object' && r !== null) : [];
};

export function inboxOf(answer: unknown): InboxMessage[] {
  return rowsOf(answer, 'notifications').map((r) => ({
    id: idText(r.id),
    ...(typeof r.kind === 'string' ? { kind: r.kind } : {}),
    title: idText(r.title),
    body: textOrNull(r.body),
    createdAt: textOrNull(r.created_at) ?? '',
    read: r.read === true || typeof r.read_at === 'string',
    link: textOrNull(r.link),
    resolved: r.resolved === true || typeof r.resolved_at === 'string',
    ...(typeof r.severity === 'string' && SEVERITIES.includes(r.severity) ? { severity: r.severity as Severity } : {}),
  }));
}

export function newsOf(answer: unknown): InboxMessage[] {
  return rowsOf(answer, 'news').map((r) => {
    const version = typeof r.version === 'string' && r.version !== '' ? ` ${r.version}` : '';
    return {
      id: idText(r.id),
      kind: 'news',
      title: idText(r.title) + version,
      body: textOrNull(r.body),
      createdAt: textOrNull(r.published_on) ?? '',
      read: r.read === true,
      link: null,
      resolved: false,
    };
  });
}

export const unreadOf = (messages: readonly InboxMessage[]): number => messages.filter((m) => !m.read).length;

// The count on the bell.
export const badgeText = (unread: number): string => (unread > 99 ? '99+' : String(unread));

// The sheet opens on the news only when nothing else is unread.
export const startTab = (inbox: readonly InboxMessage[], news: readonly InboxMessage[]): InboxTab =>
  unreadOf(inbox) === 0 && unreadOf(news) > 0 ? 'news' : 'inbox';

// A message with this link opens the staff meal queue instead of the sheet.
export const opensMealQueue = (link: string | null): boolean => link !== null && link.split('/')[0] === 'meal';

const MINUTE_MS = 60_000;
const two = (n: number) => String(n).padStart(2, '0');

/** How old a message is, in the device's time zone; empty for a time that does not parse. */
export function ageLabel(createdAt: string, now: number, t: (key: string, params?: { n: number }) => string): string {
  const at = Date.parse(createdAt);
  if (Number.isNaN(at)) return '';
  const minutes = Math.floor((now - at) / MINUTE_MS);
  if (minutes < 1) return t('ntfJustNow');
  if (minutes < 60) return t('ntfAgoMin', { n: minutes });
  if (minutes < 360) return t('ntfAgoHour', { n: Math.floor(minutes / 60) });
  const d = new Date(at);
  return `${two(d.getDate())}.${two(d.getMonth() + 1)} ${two(d.getHours())}:${two(d.getMinutes())}`;
}
