import { describe, expect, it } from 'vitest';
import { ApiError, OfflineError } from '../src/hub/call';
import { noteOf, stopGroupsPort } from '../src/orders/stopGroups';

describe('stop groups port', () => {
  it.each([
    ['spaces only', '   ', undefined],
    ['trimmed', '  Tugadi ', 'Tugadi'],
    ['cut to 80', 'x'.repeat(100), 'x'.repeat(80)],
  ])('a note of %s', (_, text, sent) => expect(noteOf(text)).toBe(sent));

  const port = (answer: () => Promise<unknown>, session: string | null = 's') => {
    const refreshed: string[] = [];
    return {
      refreshed,
      port: stopGroupsPort({
        sessionFor: async () => session,
        call: async <T>() => (await answer()) as T,
        allowed: () => true,
        refresh: async () => void refreshed.push('menu'),
      }),
    };
  };

  it.each([
    ['no answer', new OfflineError(), 'offline'],
    ['a session to renew', new ApiError(401, 'UNAUTHENTICATED', 'x'), 'session'],
    ['not allowed', new ApiError(403, 'FORBIDDEN', 'x'), 'forbidden'],
    ['anything else', new ApiError(500, 'X', 'x'), 'other'],
  ])('%s is told as %s, and the menu is not read again', async (_, error, word) => {
    const { port: p, refreshed } = port(() => Promise.reject(error));
    expect(await p.stop('m', 'g', { until: null })).toEqual({ ok: false, error: word });
    expect(refreshed).toEqual([]);
  });

  it('asks nothing without the person’s own session', async () => {
    const { port: p } = port(() => Promise.reject(new Error('asked')), null);
    expect(await p.list('m')).toEqual({ ok: false, error: 'session' });
  });

  it('reads the menu again after a reopening and counts the dishes still held', async () => {
    const { port: p, refreshed } = port(async () => ({
      resumed_items: 3,
      still_stopped: [{ menu_item_id: 'a', by: ['manual'] }],
    }));
    expect(await p.resume('m', 'g')).toEqual({ ok: true, value: 1 });
    expect(refreshed).toEqual(['menu']);
  });

  it('reads a list without trusting its shape', async () => {
    const { port: p } = port(async () => ({ groups: [{ id: 'g', name: 'Baliq' }, 'junk', { name: 'x' }] }));
    const listed = await p.list('m');
    expect(listed.ok && listed.value).toEqual({ groups: [{ id: 'g', name: 'Baliq', items: [] }] });
  });
});
