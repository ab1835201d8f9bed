// The approval gate of a linked device: the device's own PIN check and
// levels, the acting person's hub session, and the waiting list in the store.
import { uuidv7 } from '../core/ids';
import { levelOf } from '../core/permissions';
import type { LinkedDevice } from '../device/linked';
import { call } from '../hub/call';
import { type ApprovalNotice, ApprovalGate, type ApprovingOrders } from './approvalGate';
import { ApprovalPort } from './approvalPort';
import { checkApprover } from './approverCheck';
import { cardDigestOf } from '../card/cardRouter';
import { cardApprover } from '../card/cardApprover';
import { PendingApprovals } from './pendingApprovals';
import { RemoteApprovals } from './remoteApprovals';

export function linkedApprovals(
  device: LinkedDevice,
  orders: ApprovingOrders,
  sync: () => void,
  notify: (notice: ApprovalNotice) => void,
  online: () => boolean,
): ApprovalGate {
  const port = new ApprovalPort({
    checkApprover: async (pin, permission) => {
      const digest = cardDigestOf(pin);
      if (digest !== null) {
        return cardApprover(
          device.verifier.checkCard(digest),
          (person) => levelOf(device.access(), person, permission) === 'allow',
        );
      }
      return checkApprover(
        {
          approverFor: device.approverFor,
          pinHolder: device.pinHolder,
          blocked: () => device.verifier.blockedUntil !== null,
          hubOnlyPins: () => !device.verifier.canCheckLocally || device.verifier.hasOnlineOnlyStaff,
          online: () => device.link.status.connection === 'online',
        },
        pin,
        permission,
      );
    },
    levelOf: (employeeId, permission) => {
      const person = device.verifier.byId(employeeId);
      return person ? levelOf(device.access(), person, permission) : 'deny';
    },
    sessionFor: (employeeId) => device.sessions.sessionFor(employeeId),
    call: (path, options) => call(device.state.creds.baseUrl, path, options),
  });
  const remote = new RemoteApprovals({
    sessionFor: (employeeId) => device.sessions.sessionFor(employeeId),
    call: (path, options) => call(device.state.creds.baseUrl, path, options),
    newId: () => uuidv7(),
    now: Date.now,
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
    remote,
    online,
  });
}
