// What a realtime message outside the event log means to this terminal. Every
// message also asks the link for a cycle; the ones routed here carry a fact a
// screen shows at once, before the next pull brings the same in its rows.
import type { RealtimeMessage } from './realtime';

export type HubFact =
  | { kind: 'tableDirty'; tableId: string; dirtySince: string | null }
  // A phone approval was decided: the waiting requests look at once.
  | { kind: 'authzRequest' }
  // A new notification for someone: the bell looks again.
  | { kind: 'inbox' }
  // A staff meal was ordered or decided: the queue looks again.
  | { kind: 'staffMeals' }
  // The kitchen marked a ticket's dishes ready.
  | ({ kind: 'linesReady' } & ReadyTicket);

export interface ReadyTicket {
  ticketId: string;
  orderId: string;
  orderNumber: string | null;
  table: string | null;
  stationName: string | null;
  names: string[];
  serverIds: string[];
}

const textOf = (payload: unknown, name: string): string | undefined => {
  const value =
    typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>)[name] : undefined;
  return typeof value === 'string' ? value : undefined;
};

const textsOf = (payload: unknown, name: string): string[] => {
  const value =
    typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>)[name] : undefined;
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
};

// A ready message without dish names, or without its ticket and order, says nothing to show.
function readyTicket(payload: unknown): ReadyTicket | null {
  const ticketId = textOf(payload, 'ticket_id');
  const orderId = textOf(payload, 'order_id');
  const names = textsOf(payload, 'names');
  if (!ticketId || !orderId || names.length === 0) return null;
  return {
    ticketId,
    orderId,
    orderNumber: textOf(payload, 'order_number') ?? null,
    table: textOf(payload, 'table') ?? null,
    stationName: textOf(payload, 'station_name') ?? null,
    names,
    serverIds: textsOf(payload, 'server_ids'),
  };
}

export function routeRealtime(message: RealtimeMessage): HubFact | null {
  if (message.seq !== null) return null;
  if (message.type.startsWith('authz_request.')) return { kind: 'authzRequest' };
  if (message.type === 'inbox.created') return { kind: 'inbox' };
  if (message.type.startsWith('staff_meal.')) return { kind: 'staffMeals' };
  if (message.type === 'kds.lines_ready') {
    const ticket = readyTicket(message.payload);
    return ticket ? { kind: 'linesReady', ...ticket } : null;
  }
  if (message.type === 'table.dirty_changed') {
    const tableId = textOf(message.payload, 'table_id');
    // A table's dirty-since time, or none when it is clean (anything but text).
    if (tableId) return { kind: 'tableDirty', tableId, dirtySince: textOf(message.payload, 'dirty_since') ?? null };
  }
  return null;
}
