// Taking a payment: the core's close batch (the check locked if still open,
// the payment, the closing when it is the last one) applied to the open
// orders and pushed at once. A payment id already booked, or a check already
// paid, takes nothing: a second tap can never take the money twice.
import type { EventContext } from '../core/events';
import { type PartPlan, takePart } from '../core/orders';
import type { OpenOrders } from '../orders/openOrders';

export interface PaymentDeskDeps {
  orders: OpenOrders;
  context: () => EventContext;
  // Ask the link to send at once.
  syncNow?: () => void;
}

export class PaymentDesk {
  constructor(private readonly deps: PaymentDeskDeps) {}

  // True when the payment was booked.
  take(orderId: string, checkId: string, paymentId: string, plan: PartPlan): boolean {
    const state = this.deps.orders.order(orderId);
    if (!state) return false;
    const taken = takePart(state, checkId, paymentId, plan, this.deps.context());
    if (!taken || !this.deps.orders.apply(taken)) return false;
    this.deps.syncNow?.();
    return true;
  }

  // The settled order leaves the terminal when the cashier leaves its last result.
  leave(orderId: string): void {
    this.deps.orders.remove(orderId, []);
  }
}
