// The approval of an action that needs a manager, checked on this terminal
// alone: the manager's PIN → the approver, who goes into the events as
// `authorized_by`. A linked terminal goes through the approval gate instead
// (web/src/approvals), which asks the hub for a token per event; this check
// remains for a page without a hub. A wrong PIN or a person without the right
// gives "wrong" and the prompt stays open.
export type LocalApproval = { kind: 'ok'; authorizedBy: string } | { kind: 'wrong' };

export type Approve = (permission: string, pin: string) => Promise<LocalApproval>;

// The local check: a PIN → the id of an employee holding the permission, or null.
export type LocalApprover = (pin: string, permission: string) => Promise<string | null>;

export const localApproval =
  (approverFor: LocalApprover): Approve =>
  async (permission, pin) => {
    const id = await approverFor(pin, permission);
    return id ? { kind: 'ok', authorizedBy: id } : { kind: 'wrong' };
  };
