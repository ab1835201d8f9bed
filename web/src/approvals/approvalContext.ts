// The approval gate of a linked terminal, reachable from every approval
// keypad. Without one (an unlinked development page) the keypad checks the
// manager's PIN on the device alone.
import { createContext } from 'preact';
import type { ApprovalGate } from './approvalGate';

export const ApprovalContext = createContext<ApprovalGate | null>(null);
