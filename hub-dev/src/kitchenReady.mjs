// The kitchen screen's "ready": the dishes of a station ticket are done, and
// the waiters serving the order hear of it through the realtime message
// `kds.lines_ready`. hub-dev has no kitchen screen, so tests and demos press
// "ready" through the admin endpoint.
import { invalid, notFound } from './errors.mjs';

/** Sends `kds.lines_ready` for a kept station ticket; answers the payload sent. */
export function ticketReady(hub, ticketId) {
  if (typeof ticketId !== 'string' || ticketId === '') throw invalid('ticket_id kerak');
  const ticket = hub.state.tickets.find((t) => t.ticket_id === ticketId && t.kind === 'kitchen');
  if (!ticket) throw notFound('bunday oshxona chiptasi yoʻq');
  const order = hub.book.orders[ticket.order_id];
  if (!order) throw invalid('buyurtma endi ochiq emas');
  const lines = order.lines.filter((l) => ticket.line_ids.includes(l.lineId) && l.status !== 'voided');
  const table = (hub.state.sections.tables ?? []).find((t) => t.id === order.tableIds?.[0]);
  const payload = {
    ticket_id: ticket.ticket_id,
    order_id: ticket.order_id,
    order_number: order.orderNumber ?? null,
    table: table ? String(table.number ?? table.id) : null,
    station_name: ticket.station ?? null,
    names: lines.map((l) => l.name),
    server_ids: order.servers ?? [],
  };
  hub.realtime?.send(`location:${hub.state.location.id}`, 'kds.lines_ready', null, payload);
  return payload;
}
