import { describe, expect, it } from 'vitest';
import { ApprovalPort } from '../src/approvals/approvalPort';
import type { OrderLine, OrderState } from '../src/core/orders';
import type { Level } from '../src/core/permissions';
import { ApiError, type CallOptions, OfflineError } from '../src/hub/call';
import { STOP_LIST, STOP_OUTCOME_TEXT, type StopOutcome, stopListPort } from '../src/orders/stopList';
import { stoppedIds, stoppedInChecks } from '../src/orders/stoppedInChecks';
import { useCore } from './coreFixture';

useCore();

const WAITER = 'waiter-1';
const MANAGER = 'manager-1';
const MANAGER_PIN = '1111';
const DISH = 'dish/1';

type Answer = () => unknown;
const refuse =
  (status: number, code = 'X') =>
  () => {
    throw new ApiError(status, code, code);
  };
const offline = () => {
  throw new OfflineError();
};

// A terminal whose waiter needs a manager's PIN for the stop list and whose
// manager changes it alone; the hub answers token requests with `authorize`
// and the stop or resume call with `change`.
function terminal(authorize: Answer, change: Answer, refresh: () => Promise<void> = async () => {}) {
  const levels: Record<string, Level> = { [WAITER]: 'require_pin', [MANAGER]: 'allow' };
  const calls: { path: string; options: CallOptions }[] = [];
  let refreshed = 0;
  const call = async <T>(path: string, options: CallOptions) => {
    calls.push({ path, options });
    return (path === '/auth/authorize' ? authorize() : change()) as T;
  };
  const sessionFor = async (id: string) => ({ [WAITER]: 'waiter-session', [MANAGER]: 'manager-session' })[id] ?? null;
  const approvals = new ApprovalPort({
    checkApprover: async (pin) =>
      pin === MANAGER_PIN ? { ok: true, id: MANAGER, allowed: true } : { ok: false, reason: 'wrong' },
    levelOf: (id) => levels[id] ?? 'deny',
    sessionFor,
    call,
  });
  const port = stopListPort({
    approvals,
    sessionFor,
    call,
    refresh: () => {
      refreshed += 1;
      return refresh();
    },
  });
  return { port, calls, refreshed: () => refreshed };
}

const token = () => ({ authorization_token: 'tok-1', authorized_by: MANAGER, expires_in: 120 });

describe('the stop list port', () => {
  it.each([
    ['stop', '/menu/items/dish%2F1/stop', { reason: 'manual' }, { id: DISH, stopped: true }],
    ['resume', '/menu/items/dish%2F1/resume', {}, { id: DISH, resumed: true }],
  ] as const)(
    "a waiter's %s goes to the hub with their session and a token for that dish and action",
    async (action, path, body, answer) => {
      const t = terminal(token, () => answer);
      expect(await t.port.change(WAITER, DISH, action, MANAGER_PIN)).toBe('ok');
      expect(t.calls).toEqual([
        {
          path: '/auth/authorize',
          options: {
            method: 'POST',
            auth: { staff: 'waiter-session' },
            body: { permission: STOP_LIST, pin: MANAGER_PIN, scope: { aggregate_id: DISH, kind: action } },
          },
        },
        {
          path,
          options: {
            method: 'POST',
            auth: { staff: 'waiter-session' },
            body,
            headers: { 'x-authorization-token': 'tok-1' },
          },
        },
      ]);
      expect(t.refreshed()).toBe(1);
    },
  );

  it('lets a person allowed to change the stop list act alone, without a PIN or a token', async () => {
    const t = terminal(token, () => ({ id: DISH, stopped: true }));
    expect([t.port.direct(MANAGER), t.port.direct(WAITER)]).toEqual([true, false]);
    expect(await t.port.change(MANAGER, DISH, 'stop')).toBe('ok');
    expect(t.calls).toEqual([
      {
        path: '/menu/items/dish%2F1/stop',
        options: { method: 'POST', auth: { staff: 'manager-session' }, body: { reason: 'manual' } },
      },
    ]);
  });

  it('does not call the hub for a person without a session of their own', async () => {
    const t = terminal(token, () => ({ id: DISH, stopped: true }));
    expect(await t.port.change('cook-1', DISH, 'stop', MANAGER_PIN)).toBe('offline');
    expect(t.calls).toEqual([]);
  });

  it.each<[string, Answer, Answer, string | undefined, StopOutcome, number]>([
    ['a wrong PIN', token, () => ({}), '9999', 'wrong', 0],
    ['no PIN from a person who needs one', token, () => ({}), undefined, 'wrong', 0],
    ['a hub out of reach while approving', offline, () => ({}), MANAGER_PIN, 'offline', 1],
    ['a locked PIN at the hub', refuse(429, 'PIN_LOCKED'), () => ({}), MANAGER_PIN, 'blocked', 1],
    ['an approval the hub refuses', refuse(403, 'FORBIDDEN'), () => ({}), MANAGER_PIN, 'rejected', 1],
    ['a hub out of reach for the change', token, offline, MANAGER_PIN, 'offline', 2],
    ['a session the hub no longer knows', token, refuse(401), MANAGER_PIN, 'session', 2],
    ['a token the hub does not take', token, refuse(403, 'AUTHZ_INVALID'), MANAGER_PIN, 'forbidden', 2],
    ['a hub error', token, refuse(500), MANAGER_PIN, 'other', 2],
  ])('%s ends the change without the menu being refreshed', async (_, authorize, change, pin, outcome, calls) => {
    const t = terminal(authorize, change);
    expect(await t.port.change(WAITER, DISH, 'stop', pin)).toBe(outcome);
    expect(t.calls).toHaveLength(calls);
    expect(t.refreshed()).toBe(0);
  });

  it('answers ok when the change is made but the menu cannot be refreshed now', async () => {
    const t = terminal(
      token,
      () => ({ id: DISH, stopped: true }),
      async () => offline(),
    );
    expect(await t.port.change(WAITER, DISH, 'stop', MANAGER_PIN)).toBe('ok');
  });

  it('says "The stop list did not change" with its cause for a failed hub call only', () => {
    expect(
      Object.entries(STOP_OUTCOME_TEXT)
        .filter(([, keys]) => keys[0] === 'stopListFailed')
        .map(([outcome, keys]) => [outcome, keys[1]]),
    ).toEqual([
      ['session', 'shiftNeedsSession'],
      ['forbidden', 'stopListForbidden'],
      ['other', 'serverUnreachable'],
    ]);
  });
});

const line = (menuItemId: string, name: string, status: OrderLine['status'] = 'sent') =>
  ({ lineId: `${menuItemId}-${status}`, menuItemId, name, status }) as OrderLine;
const order = (...lines: OrderLine[]) => ({ lines }) as OrderState;
const ids = (...list: string[]) => new Set(list);

describe('stopped dishes on open orders', () => {
  const orders = [
    order(line('osh', 'Osh'), line('lagman', 'Lagʻmon', 'voided'), line('somsa', 'Somsa')),
    order(line('osh', 'Osh', 'new'), line('manti', 'Manti'), line('shashlik', 'Shashlik'), line('kabob', 'Kabob')),
  ];

  it.each<[string, Set<string>, Set<string>, string[] | null]>([
    ['a newly stopped dish on an order names it once', ids(), ids('osh'), ['Osh']],
    ['a newly stopped dish names the ones stopped before too', ids('somsa'), ids('somsa', 'manti'), ['Somsa', 'Manti']],
    ['a voided line is not named', ids(), ids('lagman'), []],
    ['a stopped dish on no order names nothing', ids(), ids('chuchvara'), []],
    [
      'at most three names, in the order of the orders',
      ids(),
      ids('osh', 'somsa', 'manti', 'shashlik', 'kabob'),
      ['Osh', 'Somsa', 'Manti'],
    ],
    ['nothing stopped any more clears the banner', ids('osh'), ids(), []],
    ['a dish resumed while others stay stopped leaves the banner', ids('osh', 'somsa'), ids('osh'), null],
    ['the same stop list again leaves the banner', ids('osh'), ids('osh'), null],
  ])('%s', (_, before, after, names) => {
    expect(stoppedInChecks(before, after, orders, (l) => l.name)).toEqual(names);
  });

  it('takes the stopped dishes of a menu', () => {
    expect(stoppedIds([{ id: 'a', stopped: true }, { id: 'b', stopped: false }, { id: 'c' }])).toEqual(ids('a'));
  });
});
