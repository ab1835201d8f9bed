// The approval gate of a linked terminal, reachable from every approval
// keypad. Without one (an unlinked development page) the keypad checks the
// manager's PIN on the device alone.
import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { ApprovalGate } from './approvalGate';

export const ApprovalContext = createContext<ApprovalGate | null>(null);

// Whether an approval runs an action only to learn its events (asking a
// phone): the action's dialog must not close then.
export function useRehearsing(): () => boolean {
  const gate = useContext(ApprovalContext);
  return () => gate?.rehearsing === true;
}
