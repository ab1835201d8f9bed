// The approval gate of a linked device: the device's own PIN check and
// levels, the acting person's hub session, and the waiting list in the store.
import { uuidv7 } from '../core/ids';
import { levelOf } from '../core/permissions';
import type { LinkedDevice } from '../device/linked';
import { call } from '../hub/call';
import { type ApprovalNotice, ApprovalGate, type ApprovingOrders } from './approvalGate';
import { ApprovalPort } from './approvalPort';
import { PendingApprovals } from './pendingApprovals';

export function linkedApprovals(
  device: LinkedDevice,
  orders: ApprovingOrders,
  sync: () => void,
  notify: (notice: ApprovalNotice) => void,
): ApprovalGate {
  const port = new ApprovalPort({
    async checkApprover(pin, permission) {
      const id = await device.approverFor(pin, permission);
      if (id) return { ok: true, id, allowed: true };
      return { ok: false, reason: device.verifier.blockedUntil !== null ? 'blocked' : 'wrong' };
    },
    levelOf: (employeeId, permission) => {
      const person = device.verifier.byId(employeeId);
      return person ? levelOf(device.access(), person, permission) : 'deny';
    },
    sessionFor: (employeeId) => device.sessions.sessionFor(employeeId),
    call: (path, options) => call(device.state.creds.baseUrl, path, options),
  });
  const pending = new PendingApprovals(device.store);
  return new ApprovalGate({
    orders,
    port,
    pending,
    sync,
    newId: () => uuidv7(),
    now: Date.now,
    notify,
  });
}
