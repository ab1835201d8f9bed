// Picking a table for an order: join another table to it, move it to a free
// table, or merge it into the order of an occupied one. Which tables are
// candidates, what a tap on a table does, and what the screen says when the
// tap is refused. The join and move checks are the core's.
import { type EventContext, orderMergedEvent } from '../core/events';
import {
  type JoinRefusal,
  type TableStep,
  type TableView,
  canJoin,
  canMoveTo,
  joinTable,
  moveOrderTo,
} from '../core/floor';
import { type OrderMap, type OrderState, canMergeOrders, mergeOrders } from '../core/orders';
import type { Texts } from '../i18n/texts';
import type { TableRow } from '../store/store';

export type PickKind = 'join' | 'move' | 'merge';

export interface PickMode {
  kind: PickKind;
  orderId: string;
  // The refusal of the last tap, shown instead of the prompt; null shows the prompt.
  refusal: string | null;
}

export const PICK_PROMPTS: Readonly<Record<PickKind, string>> = {
  join: 'pickJoin',
  move: 'pickMove',
  merge: 'pickMerge',
};

type MergeRefusal = 'free' | 'same' | 'inactive' | 'payments';
export type PickRefusal = JoinRefusal | MergeRefusal;

export interface PickWorld {
  orders: OrderMap;
  tables: readonly TableRow[];
}

// Null when the table is a valid target for the order.
export function pickRefusal(
  kind: PickKind,
  order: OrderState,
  target: TableView,
  world: PickWorld,
): PickRefusal | null {
  if (kind === 'join') return canJoin(order, target, world.tables as TableRow[]);
  if (kind === 'move') return canMoveTo(order, target);
  if (target.orderId === undefined) return 'free';
  const into = world.orders[target.orderId];
  return into ? canMergeOrders(order, into) : 'inactive';
}

// The tables to mark while picking.
export function pickCandidates(
  kind: PickKind,
  order: OrderState,
  views: Readonly<Record<string, TableView>>,
  world: PickWorld,
): Set<string> {
  return new Set(
    Object.values(views)
      .filter((v) => pickRefusal(kind, order, v, world) === null)
      .map((v) => v.table.id),
  );
}

const labelOf = (tables: readonly TableRow[], id: string | undefined) =>
  (id !== undefined ? tables.find((t) => t.id === id)?.label : undefined) ?? id ?? '';

// The message of a refusal; the order's own table says nothing.
export function refusalText(
  refusal: PickRefusal,
  order: OrderState,
  target: TableView,
  world: PickWorld,
  texts: Texts,
): string | null {
  switch (refusal) {
    case 'same':
      return null;
    case 'not-joinable':
      return texts.t('vipNotJoinable');
    case 'group':
      return texts.t('cannotJoin', { a: labelOf(world.tables, order.tableIds[0]), b: target.table.label });
    case 'busy':
      return texts.t('tableHasOrder', { table: target.table.label });
    case 'free':
      return texts.t('mergeFree');
    case 'payments':
      return texts.t('mergePayments');
    case 'inactive':
      // An order held here always has a check: none open means it is locked
      // or paid, which the person should be told; only an order that left
      // meanwhile gets the plain refusal.
      return texts.t(target.orderId !== undefined && world.orders[target.orderId] ? 'mergePayments' : 'mergeInactive');
  }
}

export type PickOutcome =
  // Stay in pick mode, showing the text (none for the order's own table).
  | { kind: 'refused'; text: string | null }
  // Join or move: the order's next state and its events; pick mode ends.
  | { kind: 'step'; step: TableStep<OrderState> }
  // Merge: asks for confirmation first.
  | { kind: 'merge'; fromOrderId: string; intoOrderId: string };

// A tap on a table while picking.
export function pickTap(
  mode: PickMode,
  order: OrderState,
  target: TableView,
  world: PickWorld,
  context: EventContext,
  texts: Texts,
): PickOutcome {
  const refusal = pickRefusal(mode.kind, order, target, world);
  if (refusal !== null) return { kind: 'refused', text: refusalText(refusal, order, target, world, texts) };
  if (mode.kind === 'merge') return { kind: 'merge', fromOrderId: order.orderId, intoOrderId: target.orderId! };
  const step =
    mode.kind === 'join'
      ? joinTable(order, target, world.tables as TableRow[], context)
      : moveOrderTo(order, target, context);
  // The core agreed with its own check a moment ago; a refusal now says nothing new.
  return step ? { kind: 'step', step } : { kind: 'refused', text: null };
}

// The confirmed merge: the target order with the source's dishes and guests,
// and the one order.merged; the source then leaves the terminal. Null when the
// core refuses (the orders changed since the target was picked).
export function mergeStep(from: OrderState, into: OrderState, context: EventContext): TableStep<OrderState> | null {
  const merged = mergeOrders(from, into);
  if (merged === into) return null;
  return {
    state: merged,
    events: [orderMergedEvent({ from_order_id: from.orderId, into_order_id: into.orderId }, context)],
  };
}
