import { describe, expect, it } from 'vitest';
import { ApiError, OfflineError } from '../src/hub/call';
import type { CallOptions } from '../src/hub/call';
import {
  FISCAL_KEPT,
  type FiscalEntry,
  digitsOnly,
  entriesOf,
  fiscalDelivery,
  withEntry,
} from '../src/payment/fiscalDelivery';
import { memoryStore } from '../src/store/memoryStore';
import { META_FISCAL } from '../src/store/store';
import { useCore } from './coreFixture';

useCore();

const entry = (checkId: string, fiscalNumber = '123456', employeeId = 'e1'): FiscalEntry => ({
  checkId,
  fiscalNumber,
  employeeId,
});

describe('the stored list', () => {
  it('keeps one number per check, the newest 50', () => {
    let list: FiscalEntry[] = [];
    for (let i = 0; i < FISCAL_KEPT + 3; i++) list = withEntry(list, entry(`c${i}`));
    list = withEntry(list, entry('c10', '9999'));
    expect(list).toHaveLength(FISCAL_KEPT);
    expect(list[0].checkId).toBe('c3');
    expect(list.at(-1)).toEqual(entry('c10', '9999'));
    expect(list.filter((e) => e.checkId === 'c10')).toHaveLength(1);
  });

  it('reads nothing from damaged text and drops malformed rows', () => {
    expect(entriesOf('{')).toEqual([]);
    expect(entriesOf(JSON.stringify([entry('c1'), { checkId: 1 }]))).toEqual([entry('c1')]);
  });

  it('keeps digits only', () => expect(digitsOnly(' 12-34a5 ')).toBe('12345'));
});

type Answer = 'ok' | 'offline' | number;

// A hub whose queue lists the checks given, answering the list and the post as told.
function hub(rows: string[], list: Answer, post: Answer) {
  const posts: { path: string; body: unknown; session?: string }[] = [];
  const fail = (a: Answer) => {
    if (a === 'offline') throw new OfflineError();
    if (typeof a === 'number') throw new ApiError(a, 'X', 'refused');
  };
  return {
    posts,
    calls: {
      sessionFor: async (employeeId: string) => (employeeId === 'gone' ? null : `s-${employeeId}`),
      call: async <T>(path: string, options: CallOptions): Promise<T> => {
        if (path === '/fiscal/queue?status=manual_required') {
          fail(list);
          return { rows: rows.map((checkId) => ({ id: `row-${checkId}`, check_id: checkId })) } as T;
        }
        fail(post);
        posts.push({ path, body: options.body, session: (options.auth as { staff: string }).staff });
        return {} as T;
      },
    },
  };
}

describe('delivery to the hub', () => {
  it.each([
    // what, queue rows, list answer, post answer, closing still unsent here, kept afterwards
    ['posted to its row', ['c1'], 'ok', 'ok', false, false],
    ['no row and the closing acknowledged: settled at the hub', [], 'ok', 'ok', false, false],
    ['no row while the closing is still unsent here: kept', [], 'ok', 'ok', true, true],
    ['no network', ['c1'], 'offline', 'ok', false, true],
    ['session refused', ['c1'], 401, 'ok', false, true],
    ['server error', ['c1'], 503, 'ok', false, true],
    ['the post refused for good', ['c1'], 'ok', 409, false, false],
    ['the post without network', ['c1'], 'ok', 'offline', false, true],
  ] as const)('%s', async (_, rows, list, post, unsent, kept) => {
    const store = memoryStore();
    const h = hub([...rows], list, post);
    const port = fiscalDelivery({ store, calls: h.calls, closingUnsent: async () => unsent });
    await port.add(entry('c1'));
    expect(await port.pending()).toEqual(kept ? [entry('c1')] : []);
    if (list === 'ok' && post === 'ok' && rows.length > 0) {
      expect(h.posts).toEqual([{ path: '/fiscal/row-c1/manual', body: { fiscal_number: '123456' }, session: 's-e1' }]);
    }
  });

  it('waits for the person’s own session, and goes after a reload from the store', async () => {
    const store = memoryStore();
    const offline = fiscalDelivery({ store, calls: hub(['c1'], 'ok', 'ok').calls, closingUnsent: async () => false });
    await offline.add(entry('c1', '4321', 'gone'));
    expect(entriesOf(await store.getMeta(META_FISCAL))).toEqual([entry('c1', '4321', 'gone')]);

    const later = hub(['c1'], 'ok', 'ok');
    const reloaded = fiscalDelivery({
      store,
      calls: { ...later.calls, sessionFor: async () => 's-back' },
      closingUnsent: async () => false,
    });
    await reloaded.flush();
    expect(later.posts).toHaveLength(1);
    expect(await store.getMeta(META_FISCAL)).toBeNull();
  });
});
