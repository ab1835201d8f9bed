// Printing what the hub could not deliver, for a linked terminal: the print
// bridge (inside the desktop host only), the prompt that follows the relay
// and the undelivered jobs for whoever is signed in, and the cashier's port
// with that person's own session.
import { levelOf } from '../core/permissions';
import type { LinkedDevice } from '../device/linked';
import type { HostBridge } from '../host/bridge';
import { call } from '../hub/call';
import { hostPrintTcp } from './localWrite';
import { PrintBridge } from './printBridge';
import { type StuckJobPort, stuckJobPort } from './stuckJobs';
import { REPRINT_PERMISSION, StuckPrompt } from './stuckPrompt';

export interface LinkedBridge {
  // Absent outside the host.
  bridge: PrintBridge | null;
  prompt: StuckPrompt;
  // The cashier's port with the person's own session; absent outside the host.
  portFor: ((employeeId: string) => StuckJobPort) | null;
}

export function linkedBridge(device: LinkedDevice, host: HostBridge | null): LinkedBridge {
  const { baseUrl, deviceToken } = device.state.creds;
  const tokenFor = (employeeId: string) => device.sessions.sessionFor(employeeId);
  const printTcp = host ? hostPrintTcp(host) : null;
  const bridge = printTcp ? new PrintBridge({ call, baseUrl, deviceToken, printTcp, store: device.store }) : null;
  const prompt = new StuckPrompt({
    call,
    baseUrl,
    tokenFor,
    mayReprint: (employeeId) => {
      const person = device.verifier.byId(employeeId);
      return person !== null && levelOf(device.access(), person, REPRINT_PERMISSION) === 'allow';
    },
    canPrintHere: printTcp !== null,
    bridge: bridge ?? undefined,
  });
  return {
    bridge,
    prompt,
    portFor: printTcp
      ? (employeeId) => stuckJobPort({ call, baseUrl, token: () => tokenFor(employeeId), printTcp })
      : null,
  };
}
