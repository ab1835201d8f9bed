// What the hub link's messages do to the open orders: other devices' events
// are replayed onto them, and a replacement is taken only when no tap was
// pushed since it was computed (otherwise it is refused, and the link
// computes it again).
import type { RemoteMessage } from '../hub/serverLink';
import type { OpenOrders } from './openOrders';

export function followLink(orders: OpenOrders, message: RemoteMessage): boolean | void {
  if (message.kind === 'replace') return orders.replace(message.orders, message.stamp);
  // Another device's events: this device's own are on the screen already.
  if (message.kind === 'events') orders.replay(message.events);
}
