// The table's action sheet: its title, a short status line and one entry per
// action. An action that cannot be taken stays listed with its reason, so a
// waiter who looks for it finds why.
import type { TableView } from '../core/floor';
import type { OrderState } from '../core/orders';
import type { Texts } from '../i18n/texts';
import type { TableRow } from '../store/store';

export type TableAction =
  | { kind: 'open' }
  | { kind: 'join' }
  | { kind: 'move' }
  | { kind: 'merge' }
  | { kind: 'guests' }
  | { kind: 'detach'; tableId: string };

export interface ActionEntry {
  action: TableAction;
  label: string;
  // Why the action cannot be taken; absent when it can.
  disabled?: string;
}

export interface TableSheet {
  title: string;
  status: string;
  entries: ActionEntry[];
}

export function tableSheet(
  view: TableView,
  order: OrderState | undefined,
  tables: readonly TableRow[],
  texts: Texts,
): TableSheet {
  const title = `${texts.t('table')} ${view.group.join(' + ')}`;
  const open: ActionEntry = { action: { kind: 'open' }, label: texts.t('openTable') };
  if (!order) {
    const seats = view.table.seats ? [texts.t('seatCount', { n: view.table.seats })] : [];
    const state = texts.t(view.state === 'dirty' ? 'needsCleaning' : 'free');
    return { title, status: [state, ...seats].join(' · '), entries: [open] };
  }
  const byId = new Map(tables.map((t) => [t.id, t]));
  const primary = byId.get(order.tableIds[0]);
  const join: ActionEntry = { action: { kind: 'join' }, label: texts.t('joinTables') };
  if (primary && !primary.joinable) join.disabled = texts.t('vipNotJoinable');
  return {
    title,
    status: [texts.t('occupied'), texts.t('guestCount', { n: order.guestCount })].join(' · '),
    entries: [
      open,
      join,
      { action: { kind: 'move' }, label: texts.t('moveTable') },
      { action: { kind: 'merge' }, label: texts.t('mergeOrders') },
      { action: { kind: 'guests' }, label: texts.t('changeGuests') },
      ...order.tableIds.slice(1).map((id) => ({
        action: { kind: 'detach', tableId: id } as const,
        label: texts.t('detachTable', { table: byId.get(id)?.label ?? id }),
      })),
    ],
  };
}
