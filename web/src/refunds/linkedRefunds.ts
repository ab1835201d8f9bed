// The check history port of a linked device: the person's own session and
// levels, the approval gate's port and waiting list, the open orders' queue,
// and the hub link for the push, its outcome and the full snapshot.
import type { ApprovalGate, ApprovingOrders } from '../approvals/approvalGate';
import { idempotencyKey } from '../core/ids';
import { levelOf } from '../core/permissions';
import type { LinkedDevice } from '../device/linked';
import { call } from '../hub/call';
import { SYNC_EVENTS_PATH } from '../hub/endpoints';
import type { ServerLink } from '../hub/serverLink';
import { type RefundPort, refundPort } from './refundPort';

// Who takes the money at the cash desk: a cashier asks for refunds through a manager.
const TAKE_PAYMENT = 'payment.take';

export function linkedRefunds(
  device: LinkedDevice,
  link: ServerLink,
  orders: ApprovingOrders,
  gate: ApprovalGate,
): RefundPort {
  const baseUrl = () => device.state.creds.baseUrl;
  const level = (employeeId: string, permission: string) => {
    const person = device.verifier.byId(employeeId);
    return person ? levelOf(device.access(), person, permission) : 'deny';
  };
  return refundPort({
    sessionFor: (employeeId) => device.sessions.sessionFor(employeeId),
    call: (path, options) => call(baseUrl(), path, options),
    levelOf: level,
    mayTakePayments: (employeeId) => level(employeeId, TAKE_PAYMENT) === 'allow',
    online: () => link.status.connection === 'online',
    context: (employeeId) => ({ employeeId, clockOffsetMs: device.clock.offsetMs() ?? 0 }),
    approvals: gate.port,
    pendingEvents: () => gate.pending.items.flatMap((item) => item.events),
    queue: (event) => void orders.applyAll({ states: [], removed: [], events: [event] }),
    sync: () => link.sync(),
    notYetTaken: (ids) => link.notYetTaken(ids),
    rejectedIds: () => link.rejectedArchive.map((entry) => entry.event.id),
    postEvents: (session, body) => {
      const offset = device.clock.offsetMs();
      return call(baseUrl(), SYNC_EVENTS_PATH, {
        method: 'POST',
        auth: { staff: session },
        headers: {
          'X-Idempotency-Key': idempotencyKey(),
          ...(offset === null ? {} : { 'X-Clock-Offset': String(offset) }),
        },
        body: { device_id: device.state.creds.deviceId, ...body },
      });
    },
    snapshot: async () => void (await link.refreshSnapshot()),
  });
}
