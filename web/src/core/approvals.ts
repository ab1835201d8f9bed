// Approval rules from the core, the same the hub judges with: whether an actor
// needs a token, the scope a token is asked for, and the events with their
// tokens.
import type { PosEvent } from '../events/envelope';
import { callCore } from './core';
import type { Level } from './permissions';

export type ApprovalHow = 'none' | 'token';

// What one token is bound to (the hub's field names).
export interface AuthScope {
  aggregate_id: string;
  line_id?: string;
  line_ids?: string[];
  kind?: 'percent' | 'amount' | 'stop' | 'resume';
  value?: number;
}

// "none" at "allow"; a token at any other level, an unknown one included.
export const approvalHow = (level: Level | string): ApprovalHow => callCore('approvalHow', [level]);

// The scope of an event: its aggregate and line, a discount's or payment's
// value, the lines of a move or refund.
export const scopeOf = (event: PosEvent): AuthScope => callCore('scopeOf', [event]);

// The k-th listed event with the k-th token in its payload; nothing else changes.
export const finalizeEvents = (
  events: readonly PosEvent[],
  tokenIndexes: readonly number[],
  tokens: readonly string[],
): PosEvent[] => callCore('finalizeEvents', [events, tokenIndexes, tokens]);

// What the hub knows of the event's order where the permission depends on it.
export interface OrderFacts {
  lineSent?: boolean;
  anySent?: boolean;
}

// The permission the hub checks for an event, or null when it is the actor's own business.
export const approvalNeedOf = (event: PosEvent, facts: OrderFacts): { permission: string; always: boolean } | null =>
  callCore('approvalNeedOf', [event, facts]);
