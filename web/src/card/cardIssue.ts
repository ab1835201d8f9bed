// Binding a card to an employee: the hub issues a token for the employee with
// the manager's own session, the host writes it to the card on the reader,
// and a card that could not be written is revoked at once, so that no active
// card exists without its token on a card.
import { ApiError, OfflineError } from '../hub/call';
import type { StaffCalls } from '../hub/staffCalls';
import type { Person } from '../staff/verifier';
import type { NfcPort, NfcWriteFailure } from './nfc';

export const STAFF_CARD_MANAGE = 'staff_card.manage';
export const PRIVILEGED_ROLES: readonly string[] = ['owner', 'manager', 'accountant'];

// "taken": the card already holds someone's token; it is written over only
// when the manager says so (the manager's own card may be lying on the reader).
export type CardIssueError =
  | 'offline'
  | 'session'
  | 'forbidden'
  | 'owner'
  | 'limit'
  | 'no-key'
  | 'no-reader'
  | 'timeout'
  | 'unsuitable'
  | 'write'
  | 'taken'
  | 'other';

export const CARD_ERROR_TERM: Record<CardIssueError, string> = {
  offline: 'cashMovementOnline',
  session: 'shiftNeedsSession',
  forbidden: 'shiftForbidden',
  owner: 'cardErrOwner',
  limit: 'cardErrLimit',
  'no-key': 'cardErrNoKey',
  'no-reader': 'cardErrNoReader',
  timeout: 'cardErrTimeout',
  unsuitable: 'cardErrUnsuitable',
  write: 'cardErrWrite',
  taken: 'cardErrTaken',
  other: 'serverUnreachable',
};

export function issueErrorOf(error: unknown): CardIssueError {
  if (error instanceof OfflineError) return 'offline';
  if (!(error instanceof ApiError)) return 'other';
  if (error.status === 401) return 'session';
  if (error.code === 'OWNER_REQUIRED') return 'owner';
  if (error.status === 403) return 'forbidden';
  return error.code === 'CARD_LIMIT' ? 'limit' : 'other';
}

export function writeErrorOf(code: NfcWriteFailure): CardIssueError {
  switch (code) {
    case 'no-key':
    case 'no-reader':
    case 'timeout':
      return code;
    case 'not-ntag':
    case 'not-ours':
      return 'unsuitable';
    case 'has-token':
      return 'taken';
    case 'write-failed':
    case 'verify-failed':
      return 'write';
    default:
      return 'other';
  }
}

// The employees a manager may bind cards to: everyone for the owner, nobody
// of a privileged role for anyone else.
export const bindable = (people: readonly Person[], managerRole: string): Person[] =>
  people.filter((p) => managerRole === 'owner' || !PRIVILEGED_ROLES.includes(p.role));

export type CardIssueOutcome = { ok: true } | { ok: false; error: CardIssueError };

export interface CardPort {
  allowed(employeeId: string): boolean;
  // The employees offered to this manager.
  staff(employeeId: string): Person[];
  issue(managerId: string, employeeId: string, replace: boolean): Promise<CardIssueOutcome>;
  // Ends the waiting write; the issue then ends as a failure (and is revoked).
  cancel(): void;
}

export interface CardPortDeps extends StaffCalls {
  nfc: Pick<NfcPort, 'writeCard' | 'cancelWrite'>;
  people(): readonly Person[];
  allowed(employeeId: string): boolean;
}

interface Issued {
  id: string;
  token: string;
}

export function cardPort(deps: CardPortDeps): CardPort {
  return {
    allowed: deps.allowed,
    staff: (employeeId) => {
      const role = deps.people().find((p) => p.id === employeeId)?.role ?? '';
      return bindable(deps.people(), role);
    },
    cancel: () => void deps.nfc.cancelWrite(),
    async issue(managerId, employeeId, replace) {
      const session = await deps.sessionFor(managerId).catch(() => null);
      if (!session) return { ok: false, error: 'session' };
      const auth = { staff: session };
      let issued: Issued;
      try {
        issued = await deps.call<Issued>('/staff-cards', { method: 'POST', auth, body: { employee_id: employeeId } });
      } catch (error) {
        return { ok: false, error: issueErrorOf(error) };
      }
      const written = await deps.nfc.writeCard(issued.token, replace);
      if (written.ok) return { ok: true };
      // A failing revoke is left alone: the manager sees the card in the hub's list.
      await deps
        .call(`/staff-cards/${encodeURIComponent(issued.id)}/revoke`, {
          method: 'POST',
          auth,
          body: { status: 'revoked' },
        })
        .catch(() => {});
      return { ok: false, error: writeErrorOf(written.code) };
    },
  };
}
