// The open orders as a screen's state: redrawn on every change of the holder.
import { useEffect, useState } from 'preact/hooks';
import type { OrderMap } from '../core/orders';
import type { OpenOrders } from './openOrders';

export function useOpenOrders(holder: OpenOrders): OrderMap {
  const [orders, setOrders] = useState(holder.orders);
  useEffect(() => {
    setOrders(holder.orders);
    return holder.subscribe(setOrders);
  }, [holder]);
  return orders;
}
