// The servers of an order: who may still be added, whose PIN confirms adding
// them (their own, or a manager's, checked on this terminal), and the step
// that records it.
import { type EventContext, serverAddedEvent } from '../core/events';
import { type OrderState, canAddServer, withServer } from '../core/orders';
import type { Person } from '../staff/verifier';
import type { OrderStep } from './openOrders';

// A manager here: whoever may void a sent dish.
export const MANAGER_PERMISSION = 'order.void_line_post';

// Staff who serve tables: flagged as servers, or without the flag, waiters.
export const servesTables = (p: Person): boolean => p.isServer ?? p.role === 'waiter';

// The people who serve and are not on the order yet, in the staff list's order.
export const serversToAdd = (state: OrderState, people: readonly Person[]): Person[] =>
  people.filter((p) => servesTables(p) && !state.servers.includes(p.id));

// Why nobody may be added now: "paid" once any check is no longer open (the
// servers' part belongs to the whole order), "full" at the most servers.
// The empty id is on no order, so the answer is about the order alone.
export const addingLock = (state: OrderState): 'paid' | 'full' | null => {
  const refusal = canAddServer(state, '');
  return refusal === 'duplicate' ? null : refusal;
};

// The PIN's holder confirms adding `employeeId` when it is that person or a manager.
export const serverPinAccepted = (holderId: string | null, employeeId: string, isManager: (id: string) => boolean) =>
  holderId !== null && (holderId === employeeId || isManager(holderId));

// What the order screen needs of the staff to add a server.
export interface ServerPort {
  people(): readonly Person[];
  confirm(pin: string, employeeId: string): Promise<boolean>;
}

export const serverPort = (
  people: () => readonly Person[],
  holderOf: (pin: string) => Promise<string | null>,
  isManager: (id: string) => boolean,
): ServerPort => ({
  people: () => people().filter(servesTables),
  confirm: async (pin, employeeId) => serverPinAccepted(await holderOf(pin), employeeId, isManager),
});

// order.server_added: the terminal always adds a server who shares.
export function addServerStep(state: OrderState, employeeId: string, context: EventContext): OrderStep | null {
  if (canAddServer(state, employeeId) !== null) return null;
  const next = withServer(state, employeeId, 'server');
  if (next === state) return null;
  return {
    state: next,
    events: [serverAddedEvent(state.orderId, { employee_id: employeeId, role: 'server' }, context)],
  };
}
