// What a realtime message outside the event log means to this terminal. Every
// message also asks the link for a cycle; the ones routed here carry a fact a
// screen shows at once, before the next pull brings the same in its rows.
import type { RealtimeMessage } from './realtime';

export type HubFact =
  | { kind: 'tableDirty'; tableId: string; dirtySince: string | null }
  // A phone approval was decided: the waiting requests look at once.
  | { kind: 'authzRequest' };

const textOf = (payload: unknown, name: string): string | undefined => {
  const value =
    typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>)[name] : undefined;
  return typeof value === 'string' ? value : undefined;
};

export function routeRealtime(message: RealtimeMessage): HubFact | null {
  if (message.seq !== null) return null;
  if (message.type.startsWith('authz_request.')) return { kind: 'authzRequest' };
  if (message.type === 'table.dirty_changed') {
    const tableId = textOf(message.payload, 'table_id');
    // A table's dirty-since time, or none when it is clean (anything but text).
    if (tableId) return { kind: 'tableDirty', tableId, dirtySince: textOf(message.payload, 'dirty_since') ?? null };
  }
  return null;
}
