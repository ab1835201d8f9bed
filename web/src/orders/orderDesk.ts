// The order actions the screens call, bound to the open orders: each reads
// the order as it is at the moment of the call (an answer that arrives later,
// such as an approval, so acts on the current state, never a captured copy),
// makes one step and hands it to the holder. Nothing here awaits.
import {
  type CourseChoice,
  type CourseGaps,
  dueFirings,
  effectiveCourse,
  fireCourse,
  openTakeaway,
} from '../core/courses';
import type { EventContext } from '../core/events';
import { type LineItem, type OrderModifier, type OrderState, type ServerShare, configOf } from '../core/orders';
import type { TableRow } from '../store/store';
import type { RowChange } from './checkRows';
import { guestStep } from './guestLink';
import { type ManualLine, manualLineStep } from './manualLine';
import { type CourseOrderState, courseOrder, courseOrders } from './courseOrder';
import { type PreparedMenu, channelOf } from './menu';
import type { OpenOrders, OrderStep } from './openOrders';
import {
  type LineDiscountChoice,
  type NewTableOrder,
  type VoidInput,
  addLineStep,
  againStep,
  cancelStep,
  checkDiscountStep,
  compStep,
  lineCourseStep,
  lineDiscountStep,
  lineNoteStep,
  moveStep,
  openTableStep,
  orderNoteStep,
  qtyStep,
  sendStep,
  splitStep,
  toGoStep,
  voidStep,
} from './orderSteps';
import { addServerStep } from './servers';
import { sharesStep } from './shares';

export interface DeskDeps {
  orders: OpenOrders;
  menu: () => PreparedMenu;
  tables: () => readonly TableRow[];
  // The signed-in employee and the clock offset, read at each action.
  context: () => EventContext;
  gaps: () => CourseGaps;
  // A new identifier (UUID version 7).
  newId: () => string;
  // Ask the link to send at once (kitchen-urgent actions); absent without a hub.
  syncNow?: () => void;
}

export class OrderDesk {
  constructor(private readonly deps: DeskDeps) {}

  private run(
    orderId: string,
    make: (state: NonNullable<ReturnType<OpenOrders['order']>>, context: EventContext) => OrderStep | null,
  ): boolean {
    const state = this.deps.orders.order(orderId);
    if (!state) return false;
    return this.deps.orders.apply(make(state, this.deps.context()));
  }

  openTable(o: Omit<NewTableOrder, 'orderId' | 'checkId'>): string {
    const orderId = this.deps.newId();
    this.deps.orders.apply(openTableStep({ ...o, orderId, checkId: this.deps.newId() }, this.deps.context()));
    return orderId;
  }

  // A takeaway for the customer named (only a name: it prints on kitchen tickets).
  openTakeaway(name: string, serverId: string, orderNumber?: string): string {
    const orderId = this.deps.newId();
    const request = { orderId, checkId: this.deps.newId(), name, serverId, ...(orderNumber ? { orderNumber } : {}) };
    const { state, event } = openTakeaway<OrderState & CourseOrderState>(request, this.deps.context());
    this.deps.orders.apply({ state, events: [event] });
    return orderId;
  }

  // A tap on a dish card (after its choice dialog, when it has one). A dish
  // stopped meanwhile adds nothing.
  addDish(orderId: string, dishId: string, modifiers: OrderModifier[], course: CourseChoice): boolean {
    const menu = this.deps.menu();
    const dish = menu.dish(dishId);
    if (!dish || dish.stopped) return false;
    return this.run(orderId, (state, context) => {
      const primary = state.tableIds[0];
      const areaId =
        state.takeaway || !primary ? null : (this.deps.tables().find((t) => t.id === primary)?.areaId ?? null);
      const station = menu.stationOf(dish, areaId);
      const item: LineItem = {
        lineId: this.deps.newId(),
        menuItemId: dish.id,
        name: dish.name.uz,
        unitPrice: menu.priceOf(dish, channelOf(state)),
        taxRateBp: dish.taxRateBp ?? configOf(state).taxRateBp,
        courseNo: effectiveCourse(course, dish.courseNo),
        ...(modifiers.length ? { modifiers } : {}),
        ...(station ? { prepStationId: station } : {}),
      };
      return addLineStep(state, item, context);
    });
  }

  // "+" and "−" on a row: the first change the core accepts.
  change(orderId: string, changes: readonly RowChange[]): boolean {
    return changes.some((c) =>
      this.run(orderId, (state, context) => {
        if (c.kind === 'qty') return qtyStep(state, c.lineId, c.qty, context);
        if (c.kind === 'again') {
          const line = state.lines.find((l) => l.lineId === c.lineId);
          return line ? againStep(state, line, this.deps.newId(), context) : null;
        }
        if (c.kind === 'void') return voidStep(state, c.lineIds, { stage: c.stage }, context);
        return null;
      }),
    );
  }

  voidLines(orderId: string, lineIds: readonly string[], input: VoidInput): boolean {
    return this.run(orderId, (state, context) => voidStep(state, lineIds, input, context));
  }

  lineNote(orderId: string, lineIds: readonly string[], text: string): boolean {
    return this.run(orderId, (state, context) => lineNoteStep(state, lineIds, text, context));
  }

  discount(orderId: string, percentBp: number, authorizedBy: string): boolean {
    return this.run(orderId, (state, context) => checkDiscountStep(state, percentBp, authorizedBy, context));
  }

  lineDiscount(orderId: string, lineIds: readonly string[], choice: LineDiscountChoice, authorizedBy: string): boolean {
    return this.run(orderId, (state, context) => lineDiscountStep(state, lineIds, choice, authorizedBy, context));
  }

  comp(orderId: string, lineIds: readonly string[], comped: boolean, reason: string, authorizedBy?: string): boolean {
    return this.run(orderId, (state, context) => compStep(state, lineIds, comped, reason, authorizedBy, context));
  }

  toGo(orderId: string, lineIds: readonly string[], takeaway: boolean, authorizedBy?: string): boolean {
    return this.run(orderId, (state, context) => toGoStep(state, lineIds, takeaway, authorizedBy, context));
  }

  lineCourse(orderId: string, lineIds: readonly string[], courseNo: number): boolean {
    return this.run(orderId, (state, context) => lineCourseStep(state, lineIds, courseNo, context));
  }

  // Dishes onto another open order; all or none.
  moveToOrder(orderId: string, lineIds: string[], targetId: string, authorizedBy?: string): boolean {
    const from = this.deps.orders.order(orderId);
    const to = this.deps.orders.order(targetId);
    if (!from || !to) return false;
    return this.deps.orders.applyAll(moveStep(from, to, lineIds, authorizedBy, this.deps.context()));
  }

  // Dishes onto a free table: a new order opens there (one guest), then the
  // dishes move to it, in that order in one push. Only the move carries the
  // approval.
  moveToTable(
    orderId: string,
    lineIds: string[],
    opening: Omit<NewTableOrder, 'orderId' | 'checkId'>,
    authorizedBy?: string,
  ): boolean {
    const from = this.deps.orders.order(orderId);
    if (!from) return false;
    const context = this.deps.context();
    const opened = openTableStep({ ...opening, orderId: this.deps.newId(), checkId: this.deps.newId() }, context);
    const moved = moveStep(from, opened.state, lineIds, authorizedBy, context);
    if (!moved) return false;
    return this.deps.orders.applyAll({ ...moved, events: [...opened.events, ...moved.events] });
  }

  // Dishes onto a new check of the same order.
  split(orderId: string, lineIds: string[]): boolean {
    return this.run(orderId, (state, context) => splitStep(state, this.deps.newId(), lineIds, context));
  }

  // Another server on the order, confirmed by their PIN or a manager's.
  addServer(orderId: string, employeeId: string): boolean {
    return this.run(orderId, (state, context) => addServerStep(state, employeeId, context));
  }

  // The servers' part split by hand, or null back to equal shares.
  shares(orderId: string, shares: ServerShare[] | null, reason: string, authorizedBy?: string): boolean {
    return this.run(orderId, (state, context) => sharesStep(state, shares, reason, authorizedBy, context));
  }

  // The whole order: it leaves the terminal at once.
  cancel(orderId: string, input: { reason?: string; authorizedBy?: string } = {}): boolean {
    const state = this.deps.orders.order(orderId);
    if (!state) return false;
    return this.deps.orders.applyAll(cancelStep(state, input, this.deps.context()));
  }

  orderNote(orderId: string, text: string): boolean {
    return this.run(orderId, (state, context) => orderNoteStep(state, text, context));
  }

  // The CRM guest by id (only the id travels), or null to detach.
  guest(orderId: string, guestId: string | null): boolean {
    return this.run(orderId, (state, context) => guestStep(state, guestId, context));
  }

  manualLine(orderId: string, line: ManualLine): boolean {
    return this.run(orderId, (state, context) => manualLineStep(state, line, this.deps.newId(), context));
  }

  send(orderId: string): boolean {
    const sent = this.run(orderId, (state, context) => sendStep(state, this.deps.gaps(), context));
    if (sent) this.deps.syncNow?.();
    return sent;
  }

  // Every course whose timer is due, in every open order; a course fired
  // meanwhile (here or by the hub) changes nothing and sends nothing.
  fireDueCourses(now: number): number {
    const due = dueFirings(courseOrders(this.deps.orders.orders), now);
    const fired = due.filter(({ orderId, courseNo }) =>
      this.run(orderId, (state, context) => {
        const step = fireCourse(courseOrder(state), courseNo, context);
        return step && step.events.length ? step : null;
      }),
    );
    if (fired.length) this.deps.syncNow?.();
    return fired.length;
  }
}
