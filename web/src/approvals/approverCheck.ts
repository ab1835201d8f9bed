// Whose PIN an approver typed, as far as this device can tell. Some people's
// PINs are checked only by the hub (an owner, a cashier, everyone on a device
// linked by request); while the hub is out of reach such a PIN is not called
// wrong: the approval goes to the hub, which decides (the action waits for
// approval meanwhile).
import type { ApproverCheck } from './approvalPort';

export interface ApproverFacts {
  // The PIN holder when they may approve the permission, else null.
  approverFor(pin: string, permission: string): Promise<string | null>;
  // The PIN holder, or null; the same check as above (one typing counts once).
  pinHolder(pin: string): Promise<string | null>;
  blocked(): boolean;
  // Whether some PINs can be checked only by the hub.
  hubOnlyPins(): boolean;
  online(): boolean;
}

export async function checkApprover(facts: ApproverFacts, pin: string, permission: string): Promise<ApproverCheck> {
  const id = await facts.approverFor(pin, permission);
  if (id) return { ok: true, id, allowed: true };
  if (facts.blocked()) return { ok: false, reason: 'blocked' };
  if (!facts.online() && facts.hubOnlyPins() && (await facts.pinHolder(pin)) === null) {
    return { ok: true, id: null, allowed: true };
  }
  return { ok: false, reason: 'wrong' };
}
