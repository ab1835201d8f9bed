// The terminal's open orders: the one holder the screens read and every tap
// writes through. A tap hands over the next state and its events: the state
// is shown at once and the events go to the queue in one push, exactly once.
// Nothing here waits for the store, the bridge or the network.
import type { PosEvent } from '../core/events';
import { type OrderMap, type OrderState, replayOrders } from '../core/orders';

// What the holder needs of the event queue.
export interface EventSink {
  push(...events: PosEvent[]): void;
  // Events pushed so far; a replacement computed before the last push is stale.
  readonly pushed: number;
}

// One action on one order: its next state and the events that say so, in the
// order the hub must apply them.
export interface OrderStep {
  state: OrderState;
  events: PosEvent[];
}

// One action over several orders (dishes moved between them): the states
// that replace theirs, the orders that leave the terminal, and the events.
export interface OrdersStep {
  states: OrderState[];
  removed: string[];
  events: PosEvent[];
}

type Listener = (orders: OrderMap) => void;

export class OpenOrders {
  private map: OrderMap;
  private readonly listeners = new Set<Listener>();

  constructor(
    initial: OrderMap,
    private readonly queue: EventSink,
  ) {
    this.map = initial;
  }

  get orders(): OrderMap {
    return this.map;
  }

  order(orderId: string): OrderState | undefined {
    return this.map[orderId];
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // A tap: the step's state replaces the order (or opens it) and its events
  // are pushed once. A step without events changed nothing and is dropped.
  apply(step: OrderStep | null): boolean {
    if (!step || step.events.length === 0) return false;
    this.set({ ...this.map, [step.state.orderId]: step.state });
    this.queue.push(...step.events);
    return true;
  }

  // The same for an action over several orders, shown and pushed at once.
  applyAll(step: OrdersStep | null): boolean {
    if (!step || step.events.length === 0) return false;
    const next = { ...this.map };
    for (const state of step.states) next[state.orderId] = state;
    for (const orderId of step.removed) delete next[orderId];
    this.set(next);
    this.queue.push(...step.events);
    return true;
  }

  // An order that leaves the terminal (cancelled, merged, moved away) with the
  // events that say so.
  remove(orderId: string, events: PosEvent[]): void {
    if (!(orderId in this.map)) return;
    const { [orderId]: _gone, ...rest } = this.map;
    this.set(rest);
    if (events.length > 0) this.queue.push(...events);
  }

  // Other devices' events, replayed onto the orders as they are now.
  replay(events: readonly PosEvent[]): void {
    if (events.length === 0) return;
    this.set(replayOrders(events, this.map));
  }

  // The hub link's replacement: the confirmed base plus this device's unsent
  // events, computed in the background. A tap pushed since its stamp is not in
  // it, so it is refused (the link computes it again).
  replace(orders: OrderMap, stamp: number): boolean {
    if (this.queue.pushed !== stamp) return false;
    this.set(orders);
    return true;
  }

  private set(next: OrderMap): void {
    this.map = next;
    for (const listener of [...this.listeners]) listener(next);
  }
}
