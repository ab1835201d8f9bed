// A manager's card in place of a PIN. A card this device knows is checked
// here (its holder must hold the permission); any other card goes to the hub
// as it is: privileged people's cards are never on the device. Cards are not
// counted: a token has 128 random bits and the hub counts card attempts itself.
import type { ApproverCheck } from '../approvals/approvalPort';
import type { StaffRow } from '../device/snapshotRules';

export function cardApprover(holder: StaffRow | null, allowed: (person: StaffRow) => boolean): ApproverCheck {
  if (!holder) return { ok: true, id: null, allowed: true };
  return { ok: true, id: holder.id, allowed: allowed(holder) };
}
