// The floor as the shell shows it: the hall of the chosen area, and what taps
// and long presses on its tables do here: the table's action sheet, the pick
// modes (join, move, merge), detaching a table, the guest count of an order
// and the cleaning prompt of a dirty table. Opening an order and seating
// guests at a free table stay the shell's. Every change to an order goes
// through the open orders in one step.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { EventContext } from '../core/events';
import { type TableView, detachTable, floorView } from '../core/floor';
import type { OrderMap } from '../core/orders';
import { guestEditMaximum, guestsStep } from '../floor/guestEdit';
import { type PickKind, type PickMode, PICK_PROMPTS, mergeStep, pickCandidates, pickTap } from '../floor/pickMode';
import { type TableAction, tableSheet } from '../floor/tableActions';
import type { OpenOrders } from '../orders/openOrders';
import type { BackLayers } from '../shell/backLayers';
import { useBackLayer } from '../shell/useBackLayer';
import type { TableRow } from '../store/store';
import { CleaningDialog } from './CleaningDialog';
import { GuestCountDialog } from './GuestCountDialog';
import { FloorView, type FloorViewProps } from './FloorView';
import { OrderSheet } from './OrderSheet';
import { TableActionSheet } from './TableActionSheet';

export interface FloorScreenProps extends Omit<FloorViewProps, 'states' | 'onTableTap' | 'onTableLongPress' | 'pick'> {
  layers: BackLayers;
  // The holder every step goes through, and its orders as shown now.
  orders: OpenOrders;
  orderMap: OrderMap;
  now: number;
  context: () => EventContext;
  // Each new set of table views (the shell logs orders whose totals fail).
  onStates?: (states: Readonly<Record<string, TableView>>) => void;
  // A table opened outside pick mode: its order, or guests for a free table.
  onOpen: (view: TableView) => void;
  // The person's role may mark tables clean.
  mayClean: boolean;
  // Where the floor starts when an order's screen sent the waiter here: a
  // pick mode for that order, or its guest count.
  start?: { kind: PickKind | 'guests'; orderId: string } | null;
  // Tells the hub a table is clean; absent without a hub (then the table is
  // clean on this screen only). The shell shows the table clean at once and
  // dirty again when the hub did not take it; answers null, or the message.
  cleanAtHub?: (tableId: string) => Promise<string | null>;
}

type Dialog =
  | { kind: 'sheet'; tableId: string }
  | { kind: 'cleaning'; tableId: string }
  | { kind: 'guests'; orderId: string }
  | { kind: 'merge'; fromOrderId: string; intoOrderId: string };

// Tables cleaned on a terminal without a hub.
const withCleaned = (tables: readonly TableRow[], cleaned: ReadonlySet<string>): TableRow[] =>
  cleaned.size === 0 ? (tables as TableRow[]) : tables.map((t) => (cleaned.has(t.id) ? { ...t, dirtySince: null } : t));

export function FloorScreen(props: FloorScreenProps) {
  const { texts, layers, orders, orderMap, tables } = props;
  const start = props.start;
  const [pick, setPick] = useState<PickMode | null>(
    start && start.kind !== 'guests' ? { kind: start.kind, orderId: start.orderId, refusal: null } : null,
  );
  const [dialog, setDialog] = useState<Dialog | null>(
    start?.kind === 'guests' ? { kind: 'guests', orderId: start.orderId } : null,
  );
  const [cleaned, setCleaned] = useState<ReadonlySet<string>>(new Set());
  const [failure, setFailure] = useState<string | null>(null);
  const shownTables = useMemo(() => withCleaned(tables, cleaned), [tables, cleaned]);
  const states = floorView(shownTables, orderMap, props.now);
  const onStates = useRef(props.onStates);
  onStates.current = props.onStates;
  useEffect(() => onStates.current?.(states));

  // A failure says so for a few seconds.
  useEffect(() => {
    if (failure === null) return;
    const timer = setTimeout(() => setFailure(null), 4000);
    return () => clearTimeout(timer);
  }, [failure]);

  const world = { orders: orderMap, tables: shownTables };
  const pickOrder = pick ? orderMap[pick.orderId] : undefined;
  // The system back leaves pick mode like its Cancel.
  useBackLayer(layers, pick !== null, () => setPick(null));
  // An order that left meanwhile (closed elsewhere) ends its pick mode.
  useEffect(() => {
    if (pick && !pickOrder) setPick(null);
  }, [pick, pickOrder]);

  function tap(tableId: string) {
    const view = states[tableId];
    if (!view) return;
    if (pick && pickOrder) {
      const outcome = pickTap(pick, pickOrder, view, world, props.context(), texts);
      if (outcome.kind === 'refused') setPick({ ...pick, refusal: outcome.text });
      else if (outcome.kind === 'step') {
        orders.apply(outcome.step);
        setPick(null);
      } else {
        setPick(null);
        setDialog({ kind: 'merge', fromOrderId: outcome.fromOrderId, intoOrderId: outcome.intoOrderId });
      }
      return;
    }
    open(view);
  }

  // A dirty table is cleaned first; any other is the shell's to open.
  function open(view: TableView) {
    if (view.state === 'dirty') setDialog({ kind: 'cleaning', tableId: view.table.id });
    else props.onOpen(view);
  }

  function startPick(kind: PickKind, orderId: string) {
    setDialog(null);
    setPick({ kind, orderId, refusal: null });
  }

  function act(view: TableView, action: TableAction) {
    const orderId = view.orderId;
    setDialog(null);
    if (action.kind === 'open') return open(view);
    if (orderId === undefined) return;
    if (action.kind === 'guests') return setDialog({ kind: 'guests', orderId });
    if (action.kind === 'detach') {
      const order = orderMap[orderId];
      if (order) orders.apply(detachTable(order, action.tableId, props.context()));
      return;
    }
    startPick(action.kind, orderId);
  }

  function merge(fromOrderId: string, intoOrderId: string) {
    setDialog(null);
    const from = orderMap[fromOrderId];
    const into = orderMap[intoOrderId];
    const step = from && into ? mergeStep(from, into, props.context()) : null;
    if (!step) return;
    orders.apply(step);
    orders.remove(fromOrderId, []);
  }

  async function clean(tableId: string) {
    setDialog(null);
    if (!props.cleanAtHub) return setCleaned((c) => new Set(c).add(tableId));
    const failed = await props.cleanAtHub(tableId);
    if (failed !== null) setFailure(failed);
  }

  function changeGuests(orderId: string, guests: number) {
    setDialog(null);
    const order = orderMap[orderId];
    if (order) orders.apply(guestsStep(order, guests, props.context()));
  }

  const sheetView = dialog?.kind === 'sheet' ? states[dialog.tableId] : undefined;
  const cleaningView = dialog?.kind === 'cleaning' ? states[dialog.tableId] : undefined;
  const guestOrder = dialog?.kind === 'guests' ? orderMap[dialog.orderId] : undefined;

  return (
    <>
      <FloorView
        {...props}
        tables={shownTables}
        states={states}
        onTableTap={tap}
        onTableLongPress={(tableId) => states[tableId] && setDialog({ kind: 'sheet', tableId })}
        pick={
          pick && pickOrder
            ? {
                text: pick.refusal ?? texts.t(PICK_PROMPTS[pick.kind]),
                refused: pick.refusal !== null,
                candidates: pickCandidates(pick.kind, pickOrder, states, world),
                onCancel: () => setPick(null),
              }
            : undefined
        }
      />
      {failure && (
        <p class="floor-failure" role="alert">
          {failure}
        </p>
      )}
      {sheetView && (
        <TableActionSheet
          texts={texts}
          layers={layers}
          sheet={tableSheet(sheetView, sheetView.orderId ? orderMap[sheetView.orderId] : undefined, shownTables, texts)}
          onAction={(action) => act(sheetView, action)}
          onClose={() => setDialog(null)}
        />
      )}
      {cleaningView && (
        <CleaningDialog
          texts={texts}
          layers={layers}
          tableLabel={cleaningView.table.label}
          allowed={props.mayClean}
          onCleaned={() => void clean(cleaningView.table.id)}
          onClose={() => setDialog(null)}
        />
      )}
      {guestOrder && (
        <GuestCountDialog
          texts={texts}
          layers={layers}
          tableLabel={guestOrder.tableIds.map((id) => shownTables.find((t) => t.id === id)?.label ?? id).join(' + ')}
          maximum={guestEditMaximum(guestOrder, shownTables)}
          onChoose={(n) => changeGuests(guestOrder.orderId, n)}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === 'merge' && (
        <OrderSheet
          layers={layers}
          title={texts.t('mergeOrders')}
          onClose={() => setDialog(null)}
          class="merge-confirm"
        >
          <p>{texts.t('mergeConfirmBody')}</p>
          <div class="floor-dialog-actions">
            <button type="button" class="primary" onClick={() => merge(dialog.fromOrderId, dialog.intoOrderId)}>
              {texts.t('mergeOrders')}
            </button>
            <button type="button" onClick={() => setDialog(null)}>
              {texts.t('cancel')}
            </button>
          </div>
        </OrderSheet>
      )}
    </>
  );
}
