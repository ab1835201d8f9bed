import { describe, expect, it } from 'vitest';
import {
  ageLabel,
  badgeText,
  inboxOf,
  newsOf,
  opensMealQueue,
  startTab,
  type InboxMessage,
} from '../src/inbox/inboxRules';

const message = (read: boolean): InboxMessage => ({
  id: 'x',
  title: 't',
  body: null,
  createdAt: '',
  read,
  link: null,
  resolved: false,
});

describe('hub rows', () => {
  it('reads notifications without trusting their shape', () => {
    expect(
      inboxOf({
        notifications: [
          { id: 7, title: 'Printer', created_at: '2026-12-14T08:00:00Z', read_at: '2026-12-14T08:01:00Z' },
          { id: 'n2', title: { x: 1 }, kind: 3, body: 5, severity: 'loud', resolved_at: '2026-12-14T09:00:00Z' },
          'junk',
        ],
      }),
    ).toEqual([
      {
        id: '7',
        title: 'Printer',
        body: null,
        createdAt: '2026-12-14T08:00:00Z',
        read: true,
        link: null,
        resolved: false,
      },
      { id: 'n2', title: '', body: null, createdAt: '', read: false, link: null, resolved: true },
    ]);
    expect(inboxOf(null)).toEqual([]);
  });

  it('names news with their version', () => {
    expect(
      newsOf({ news: [{ id: 'v', title: 'Cleaning', version: '0.3.15', published_on: '2026-12-10', read: true }] }),
    ).toEqual([
      {
        id: 'v',
        kind: 'news',
        title: 'Cleaning 0.3.15',
        body: null,
        createdAt: '2026-12-10',
        read: true,
        link: null,
        resolved: false,
      },
    ]);
  });
});

describe('the bell', () => {
  it.each([
    [0, '0'],
    [99, '99'],
    [120, '99+'],
  ])('%i unread show %s', (n, text) => expect(badgeText(n)).toBe(text));

  it.each([
    ['only news unread', [message(true)], [message(false)], 'news'],
    ['both unread', [message(false)], [message(false)], 'inbox'],
    ['nothing unread', [], [message(true)], 'inbox'],
  ] as const)('opens on the right tab: %s', (_, inbox, news, tab) => expect(startTab(inbox, news)).toBe(tab));

  it.each([
    ['meal/123', true],
    ['meal', true],
    ['approvals/123', false],
    ['mealtime/1', false],
    [null, false],
  ])('a link %s opens the staff meal queue: %s', (link, meal) => expect(opensMealQueue(link)).toBe(meal));

  const t = (key: string, params?: { n: number }) => (params ? `${key}:${params.n}` : key);
  const now = Date.parse('2026-12-14T12:00:00Z');
  it.each([
    [59_000, 'ntfJustNow'],
    [61_000, 'ntfAgoMin:1'],
    [3_600_000, 'ntfAgoHour:1'],
    [359 * 60_000, 'ntfAgoHour:5'],
  ])('%i ms old reads %s', (ms, label) => expect(ageLabel(new Date(now - ms).toISOString(), now, t)).toBe(label));

  it('older ones show day and time; a broken time shows nothing', () => {
    const at = new Date(2026, 11, 3, 9, 5);
    expect(ageLabel(at.toISOString(), now, t)).toBe('03.12 09:05');
    expect(ageLabel('yesterday', now, t)).toBe('');
  });
});
