// The approval of an action that needs a manager: for now the manager's PIN
// checked on this terminal. The answer names the approver, who goes into the
// events as `authorized_by`; a wrong PIN or a person without the right gives
// "wrong" and the prompt stays open.
export type ApprovalOutcome = { kind: 'ok'; authorizedBy: string } | { kind: 'wrong' };

export type Approve = (permission: string, pin: string) => Promise<ApprovalOutcome>;

// The local check: a PIN → the id of an employee holding the permission, or null.
export type LocalApprover = (pin: string, permission: string) => Promise<string | null>;

export const localApproval =
  (approverFor: LocalApprover): Approve =>
  async (permission, pin) => {
    const id = await approverFor(pin, permission);
    return id ? { kind: 'ok', authorizedBy: id } : { kind: 'wrong' };
  };
