// The order on the payment screen. Once its last check is paid the hub link's
// next replay lets the settled order go, yet the cashier still reads its
// result (change, fiscal number, receipt): the screen keeps the order as it
// last saw it until the cashier leaves.
import { useRef } from 'preact/hooks';
import type { OrderState } from '../core/orders';

export function usePayingOrder(paying: boolean, order: OrderState | undefined): OrderState | undefined {
  const held = useRef<OrderState | undefined>(undefined);
  held.current = paying ? (order ?? held.current) : undefined;
  return paying ? held.current : order;
}
