import { describe, expect, it } from 'vitest';
import { ApprovalPort, type ApproverCheck } from '../src/approvals/approvalPort';
import { type ApproverFacts, checkApprover } from '../src/approvals/approverCheck';
import { ApiError, OfflineError } from '../src/hub/call';
import { useCore } from './coreFixture';

useCore();

const MANAGER = 'manager-1';
const WAITER = 'waiter-2';
const OWNER_PIN = '9999';

// A device that knows the manager's PIN (1111) and the waiter's (2222); the
// waiter may not approve. Other PINs it cannot tell apart from hub-only ones.
function device(over: Partial<ApproverFacts> = {}): ApproverFacts & { holderAsks: () => number } {
  let holderAsks = 0;
  return {
    approverFor: async (pin) => (pin === '1111' ? MANAGER : null),
    pinHolder: async (pin) => {
      holderAsks += 1;
      return pin === '1111' ? MANAGER : pin === '2222' ? WAITER : null;
    },
    blocked: () => false,
    hubOnlyPins: () => true,
    online: () => false,
    holderAsks: () => holderAsks,
    ...over,
  };
}

describe('whose PIN an approver typed, as far as the device can tell', () => {
  it.each<[string, Partial<ApproverFacts>, string, ApproverCheck]>([
    ['a manager known here', {}, '1111', { ok: true, id: MANAGER, allowed: true }],
    ['a known person who may not approve', {}, '2222', { ok: false, reason: 'wrong' }],
    ['an unknown PIN while the hub is out of reach', {}, OWNER_PIN, { ok: true, id: null, allowed: true }],
    [
      'an unknown PIN while online: the hub already said no',
      { online: () => true },
      OWNER_PIN,
      { ok: false, reason: 'wrong' },
    ],
    [
      'an unknown PIN where every PIN is known here',
      { hubOnlyPins: () => false },
      OWNER_PIN,
      { ok: false, reason: 'wrong' },
    ],
    ['a blocked keypad', { blocked: () => true }, OWNER_PIN, { ok: false, reason: 'blocked' }],
  ])('%s', async (_, over, pin, answer) => {
    expect(await checkApprover(device(over), pin, 'order.void_line_post')).toEqual(answer);
  });
});

describe('an approver the device does not know goes to the hub', () => {
  const port = (hub: () => unknown, waiterLevel: 'allow' | 'require_pin' = 'require_pin') => {
    const asked: unknown[] = [];
    const approvals = new ApprovalPort({
      checkApprover: async () => ({ ok: true, id: null, allowed: true }),
      levelOf: () => waiterLevel,
      sessionFor: async () => 'waiter-session',
      call: async <T>(_path: string, options: { body?: unknown }) => {
        asked.push(options.body);
        return hub() as T;
      },
    });
    const approve = () =>
      approvals.approve({
        pin: OWNER_PIN,
        permission: 'order.void_line_post',
        actorId: WAITER,
        scopes: [{ aggregate_id: 'order-1', line_id: 'line-1' }],
      });
    return { approve, asked };
  };

  it.each<[string, () => unknown, unknown]>([
    [
      'a token',
      () => ({ authorization_token: 'tok', authorized_by: 'owner' }),
      { ok: true, kind: 'token', tokens: ['tok'] },
    ],
    [
      'a hub out of reach: the action waits',
      () => {
        throw new OfflineError('down');
      },
      { ok: true, kind: 'pending', why: 'offline' },
    ],
    [
      'a PIN the hub does not know',
      () => {
        throw new ApiError(401, 'PIN_INVALID', 'no');
      },
      { ok: false, reason: 'wrong' },
    ],
    [
      'a person the hub does not allow',
      () => {
        throw new ApiError(403, 'FORBIDDEN', 'no');
      },
      { ok: false, reason: 'wrong' },
    ],
  ])('%s', async (_, hub, answer) => {
    const p = port(hub);
    expect(await p.approve()).toMatchObject(answer as object);
    expect(p.asked).toEqual([
      { permission: 'order.void_line_post', pin: OWNER_PIN, scope: { aggregate_id: 'order-1', line_id: 'line-1' } },
    ]);
  });

  it('asks the hub even when the actor needs no approval: an unknown PIN proves nothing', async () => {
    const p = port(() => ({ authorization_token: 'tok', authorized_by: 'owner' }), 'allow');
    expect(await p.approve()).toMatchObject({ ok: true, kind: 'token' });
    expect(p.asked).toHaveLength(1);
  });
});
