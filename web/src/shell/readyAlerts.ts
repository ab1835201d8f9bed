// Dish-ready alerts: the kitchen says a ticket's dishes are ready, and the
// waiters who serve that order see it with a ping.
import type { ReadyTicket } from '../hub/realtimeRoutes';

// Only the newest alerts stay on screen.
export const READY_ALERTS_KEPT = 5;

/**
 * The alerts after a new ready ticket, or null when it is not for the person
 * signed in (nobody signed in, alerts switched off, or another waiter's order).
 * A new word on a ticket already shown replaces the earlier alert.
 */
export function acceptReady(
  alerts: readonly ReadyTicket[],
  ticket: ReadyTicket,
  employeeId: string | null,
  alertsOn: boolean,
): ReadyTicket[] | null {
  if (!alertsOn || employeeId === null || !ticket.serverIds.includes(employeeId)) return null;
  return [...alerts.filter((a) => a.ticketId !== ticket.ticketId), ticket].slice(-READY_ALERTS_KEPT);
}

/** The place, the dishes and the call to pick them up, the parts that are known joined by " · ". */
export function readyLine(ticket: ReadyTicket, t: (key: string) => string): string {
  const place = ticket.table ? `${t('table')} ${ticket.table}` : (ticket.orderNumber ?? '');
  return [place, ticket.names.join(', '), t('readyForPickup')].filter((part) => part !== '').join(' · ');
}
