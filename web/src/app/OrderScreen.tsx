// The order screen: the menu on one side, the check on the other (on a phone
// two tabs over a sticky bar with the total and Send). It draws and collects
// taps; every change goes through the order desk.
import { useMemo, useState } from 'preact/hooks';
import type { CourseChoice, CourseGaps } from '../core/courses';
import { COURSE_CHOICES, fullOrderNumber, hasCourses } from '../core/courses';
import type { VoidStage } from '../core/events';
import { formatMoney } from '../core/locale';
import {
  type OrderMap,
  type OrderState,
  configOf,
  lineBase,
  openCheckId,
  pendingBanquet,
  totals,
} from '../core/orders';
import type { Texts } from '../i18n/texts';
import { CANCEL, DISCOUNT_LINE, type OrderAccess, VOID_POST, VOID_PRE, needsApproval } from '../orders/access';
import type { Approve } from '../orders/approval';
import {
  type CheckRow,
  checkRows,
  lessOf,
  minusOf,
  plusOf,
  removeOf,
  sendLabel,
  sendView,
  type RowChange,
} from '../orders/checkRows';
import { type PreparedMenu, channelOf, dishCards } from '../orders/menu';
import { courseOrder } from '../orders/courseOrder';
import { guestBills } from '../orders/guestBill';
import type { FoundGuest, GuestLookup } from '../orders/guestLink';
import { formatLineQty } from '../orders/manualLine';
import { type VoidReasonRow, voidReasons } from '../orders/voidReasons';
import type { OrderDesk } from '../orders/orderDesk';
import type { PersonStopList } from '../orders/stopList';
import type { StoppedInChecks } from './useStoppedInChecks';
import { moveTargets } from '../orders/moveTargets';
import {
  type NewTableOrder,
  cancelOffered,
  currentPercentBp,
  discountOpen,
  kitchenLines,
  movable,
  rowPercentBp,
  toGoMarkable,
  toGoNeedsApproval,
} from '../orders/orderSteps';
import type { ServerPort } from '../orders/servers';
import type { BackLayers } from '../shell/backLayers';
import type { PickKind } from '../floor/pickMode';
import type { FormFactor } from '../shell/formFactor';
import type { TableRow } from '../store/store';
import { OrderApprovalPad } from './OrderApprovalPad';
import { useRehearsing } from '../approvals/approvalContext';
import { OrderServersDialog } from './OrderServersDialog';
import { OrderSharesDialog } from './OrderSharesDialog';
import { OrderBillDialog } from './OrderBillDialog';
import { OrderCheck } from './OrderCheck';
import { OrderCompDialog } from './OrderCompDialog';
import { OrderLineDiscountDialog } from './OrderLineDiscountDialog';
import { type MoveTarget, OrderMoveDialog } from './OrderMoveDialog';
import { type MoreAction, OrderMoreSheet } from './OrderMoreSheet';
import { OrderMenu } from './OrderMenu';
import { OrderDiscountDialog } from './OrderDiscountDialog';
import { OrderGuestDialog } from './OrderGuestDialog';
import { OrderManualLineDialog } from './OrderManualLineDialog';
import { OrderModifierDialog } from './OrderModifierDialog';
import { OrderNoteDialog } from './OrderNoteDialog';
import { OrderSheet } from './OrderSheet';
import { OrderStopDialog } from './OrderStopDialog';
import { OrderVoidDialog } from './OrderVoidDialog';
import './order.css';

export interface OrderScreenProps {
  texts: Texts;
  form: FormFactor;
  layers: BackLayers;
  order: OrderState;
  // The place as the title shows it ("Table 5", "Table 42 + 43", "TAKEAWAY #LOC01-…").
  place: string;
  menu: PreparedMenu;
  desk: OrderDesk;
  access: OrderAccess;
  approve: Approve;
  gaps: CourseGaps;
  now: number;
  // The course picker's choice for this order, kept by the shell per order.
  course: CourseChoice;
  onCourse: (course: CourseChoice) => void;
  // Where dishes may move: the open orders with their places, the tables,
  // and what a new order at a free table is opened with.
  orders: OrderMap;
  tables: readonly TableRow[];
  placeOf: (order: OrderState) => string;
  opening: (table: TableRow) => Omit<NewTableOrder, 'orderId' | 'checkId'>;
  // For the guest bill's header: people's names and the full order number.
  nameOf: (employeeId: string) => string;
  locationCode?: string | null;
  // The staff who may be added to the order, and the PIN check that adds them.
  servers?: ServerPort;
  // Back to the floor in one of its pick modes for this order, or to its
  // guest count.
  onFloor: (kind: FloorStart) => void;
  // The owner's void reasons from the reference, when the terminal has them.
  voidReasons?: readonly VoidReasonRow[];
  // Stopping and resuming a dish by a long press on its card; absent where
  // the stop list cannot be changed (an unlinked terminal).
  stopList?: PersonStopList;
  // Stopped dishes already on open orders, for the banner over the check.
  stoppedInChecks?: StoppedInChecks;
  // The hub's guest search; absent without a hub (no guest entry then).
  guestLookup?: GuestLookup;
  // The guest this terminal linked to the order, with their alerts (kept by
  // the shell in memory), and the change of it.
  guest?: FoundGuest;
  onGuest: (guest: FoundGuest | null) => void;
  // The payment screen, for those who may take payments.
  onPay?: () => void;
}

export type FloorStart = PickKind | 'guests';

// The ⋯ entries that continue on the floor, in their order, with their texts.
const FLOOR_ENTRIES: readonly [FloorStart, string][] = [
  ['join', 'joinTables'],
  ['move', 'moveTable'],
  ['merge', 'mergeOrders'],
  ['guests', 'changeGuests'],
];

type Dialog =
  | { kind: 'modifiers'; dishId: string }
  | { kind: 'void'; lineIds: string[]; stage: VoidStage; rowName: string }
  | { kind: 'cancel' }
  | { kind: 'note'; lineIds: string[] | null; initial: string }
  | { kind: 'more' }
  | { kind: 'servers' }
  | { kind: 'shares' }
  | { kind: 'discount' }
  | { kind: 'lineDiscount'; lineIds: string[]; row: string; current: number; amountMax: number | null }
  | { kind: 'comp'; lineIds: string[]; row: string; amount: number; comped: boolean }
  | { kind: 'move'; lineIds: string[]; dishes: string }
  | { kind: 'toGo'; lineIds: string[]; dishes: string }
  | { kind: 'bill' }
  | { kind: 'cancelAsk' }
  | { kind: 'together'; lineIds: string[] }
  | { kind: 'stop'; dishId: string; stopped: boolean }
  | { kind: 'guest' }
  | { kind: 'manualLine' }
  | null;

// The courses a dish can be put in.
const COURSE_NUMBERS = COURSE_CHOICES.filter((c): c is Exclude<typeof c, 'auto'> => c !== 'auto');

// "2 × Plov": how a row is named in summaries.
const rowLabel = (row: CheckRow, texts: Texts) => `${formatLineQty(row.qty, texts.locale)} × ${row.name}`;

export function OrderScreen(p: OrderScreenProps) {
  const { texts, order, menu, desk } = p;
  const orderId = order.orderId;
  const [search, setSearch] = useState('');
  const [chosenCategory, setCategory] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [dialog, setDialog] = useState<Dialog>(null);
  const [tab, setTab] = useState<'menu' | 'check'>('menu');
  // Pick mode (moving dishes, or marking them as to go): the ticked rows by key.
  // Serve together ticks new rows the same way, then puts them in one course.
  const [pick, setPick] = useState<{ mode: 'move' | 'toGo' | 'together'; ticked: ReadonlySet<string> } | null>(null);

  const active = menu.activeCategory(chosenCategory);
  const categories = useMemo(() => menu.navigation(active), [menu, active]);
  const cards = dishCards(menu, order, { category: active, search, channel: channelOf(order), nameOf: texts.name });
  const rows = checkRows(order);
  const send = sendView(order, p.gaps, p.now);
  const calc = totals(order);
  const config = configOf(order);
  // The remembered guest, while the order still has them.
  const guest = p.guest && p.guest.id === order.guestId ? p.guest : undefined;

  const openCheck = (row: CheckRow) =>
    order.checks.some((c) => c.checkId === row.source.checkId && c.status === 'open');
  const movableRow = (row: CheckRow) =>
    row.lineIds.every((id) => {
      const line = order.lines.find((l) => l.lineId === id);
      return line !== undefined && movable(order, line);
    });
  const movableRows = rows.filter(movableRow);
  const mayMove = p.access.move !== 'deny' || p.access.split === 'allow';
  const markableRow = (row: CheckRow) =>
    row.lineIds.every((id) => {
      const line = order.lines.find((l) => l.lineId === id);
      return line !== undefined && toGoMarkable(order, line, p.access.takeaway);
    });
  const markableRows = rows.filter(markableRow);
  const togetherRow = (row: CheckRow) => row.status === 'new' && !row.source.custom;
  const togetherRows = rows.filter(togetherRow);
  const eligibleFor = { move: movableRow, toGo: markableRow, together: togetherRow } as const;
  const pickable = pick ? rows.filter(eligibleFor[pick.mode]) : [];

  function startPick(mode: 'move' | 'toGo' | 'together', first?: string) {
    setDialog(null);
    setSelected(null);
    setPick({ mode, ticked: new Set(first ? [first] : []) });
  }

  // The ticked rows: their lines and how they are named in summaries.
  function pickedLines(ticked: ReadonlySet<string>) {
    const chosen = pickable.filter((r) => ticked.has(r.key));
    return { lineIds: chosen.flatMap((r) => r.lineIds), dishes: chosen.map((r) => rowLabel(r, texts)).join(', ') };
  }

  function pickGo(ticked: ReadonlySet<string>) {
    const { lineIds, dishes } = pickedLines(ticked);
    if (lineIds.length === 0 || !pick) return;
    if (pick.mode === 'move') setDialog({ kind: 'move', lineIds, dishes });
    else if (pick.mode === 'together') setDialog({ kind: 'together', lineIds });
    else if (toGoNeedsApproval(order, lineIds, p.access.takeaway)) setDialog({ kind: 'toGo', lineIds, dishes });
    else {
      setPick(null);
      desk.toGo(orderId, lineIds, true);
    }
  }

  function move(lineIds: string[], target: MoveTarget, authorizedBy?: string) {
    close();
    setPick(null);
    if (target.kind === 'check') desk.split(orderId, lineIds);
    else if (target.kind === 'order') desk.moveToOrder(orderId, lineIds, target.orderId, authorizedBy);
    else desk.moveToTable(orderId, lineIds, p.opening(target.table), authorizedBy);
  }

  const stageOf = (row: CheckRow): VoidStage => (row.status === 'sent' ? 'post_send' : 'pre_send');
  const approvalAt = (stage: VoidStage) => needsApproval(stage === 'post_send' ? p.access.voidPost : p.access.voidPre);

  function tapDish(dishId: string) {
    const dish = menu.dish(dishId);
    if (!dish || dish.stopped) return;
    if (menu.groupsOf(dish).length > 0) setDialog({ kind: 'modifiers', dishId });
    else desk.addDish(orderId, dishId, [], p.course);
  }

  function rowChange(row: CheckRow, change: RowChange | RowChange[]) {
    const changes = Array.isArray(change) ? change : [change];
    const dialogChange = changes.find((c) => c.kind === 'voidDialog');
    if (dialogChange && dialogChange.kind === 'voidDialog') {
      setDialog({ kind: 'void', lineIds: dialogChange.lineIds, stage: dialogChange.stage, rowName: row.name });
      return;
    }
    desk.change(orderId, changes);
  }

  // Banquet amounts not yet on the check, typed in as manual lines. Most orders have none, so
  // the core is asked only when the order carries some.
  const banquetLeft = useMemo(() => (order.banquetPending?.length ? pendingBanquet(order) : []), [order]);
  const manualLineOffered = useMemo(
    () => p.access.customLine && openCheckId(order) !== null,
    [order, p.access.customLine],
  );
  const check = (
    <OrderCheck
      texts={texts}
      guests={order.guestCount}
      servers={order.servers.map(p.nameOf)}
      note={order.note}
      stoppedInChecks={p.stoppedInChecks}
      banquet={
        manualLineOffered && banquetLeft.length > 0
          ? { names: banquetLeft.map((item) => item.name), onAdd: () => setDialog({ kind: 'manualLine' }) }
          : undefined
      }
      guest={guest}
      rows={rows}
      byCourse={hasCourses(courseOrder(order))}
      selected={selected}
      approvalFor={(row) => approvalAt(stageOf(row))}
      totals={calc}
      config={config}
      send={send}
      onSelect={setSelected}
      offers={(row) => {
        const open = openCheck(row);
        return {
          discount: open && !row.comped && !p.access.discountDenied,
          comp: open && !row.source.custom,
          course: row.status === 'new' && !row.source.custom,
          toGo: row.takeaway ? open : markableRow(row),
        };
      }}
      pick={
        pick && {
          eligible: eligibleFor[pick.mode],
          ticked: pick.ticked,
          go: texts.t({ move: 'moveGo', toGo: 'markToGo', together: 'crsApply' }[pick.mode]),
          onTick: (row) => {
            const next = new Set(pick.ticked);
            if (!next.delete(row.key)) next.add(row.key);
            setPick({ ...pick, ticked: next });
          },
          onAll: () => setPick({ ...pick, ticked: new Set(pickable.map((r) => r.key)) }),
          onClear: () => setPick({ ...pick, ticked: new Set() }),
          onCancel: () => setPick(null),
          onGo: () => pickGo(pick.ticked),
        }
      }
      actions={{
        plus: (row) => rowChange(row, plusOf(row)),
        minus: (row) => rowChange(row, minusOf(row, approvalAt('pre_send'))),
        less: (row) => rowChange(row, lessOf(row, approvalAt('pre_send'))),
        discount: (row) => {
          const single = row.lineIds.length === 1 ? order.lines.find((l) => l.lineId === row.lineIds[0]) : undefined;
          setDialog({
            kind: 'lineDiscount',
            lineIds: row.lineIds,
            row: rowLabel(row, texts),
            current: rowPercentBp(row.source),
            amountMax: single ? lineBase(single) : null,
          });
        },
        comp: (row) =>
          setDialog({
            kind: 'comp',
            lineIds: row.lineIds,
            row: rowLabel(row, texts),
            amount: row.amount,
            comped: row.comped === true,
          }),
        course: (row, courseNo) => desk.lineCourse(orderId, row.lineIds, courseNo),
        toGo: (row) => (row.takeaway ? desk.toGo(orderId, row.lineIds, false) : startPick('toGo', row.key)),
        remove: (row) => rowChange(row, removeOf(row, approvalAt('pre_send'))),
        voidRow: (row) =>
          setDialog({ kind: 'void', lineIds: row.lineIds.slice(-1), stage: 'post_send', rowName: row.name }),
        note: (row) => setDialog({ kind: 'note', lineIds: row.lineIds, initial: row.note ?? '' }),
      }}
      onSend={() => desk.send(orderId)}
      onBill={() => {
        setSelected(null);
        setDialog({ kind: 'bill' });
      }}
      onPay={p.form === 'phone' ? undefined : (p.onPay ?? null)}
      onMore={() => {
        setSelected(null);
        setPick(null);
        setDialog({ kind: 'more' });
      }}
    />
  );
  const menuPanel = (
    <OrderMenu
      texts={texts}
      search={search}
      categories={categories}
      active={active}
      cards={cards}
      course={p.course}
      onCourse={p.onCourse}
      onSearch={setSearch}
      onCategory={(id) => {
        setCategory(id);
        setSearch('');
      }}
      onDish={tapDish}
      onHold={
        p.stopList
          ? (dishId) => setDialog({ kind: 'stop', dishId, stopped: menu.dish(dishId)?.stopped === true })
          : undefined
      }
    />
  );
  // An approval runs the dialog's action once only to learn its events; the dialog stays meanwhile.
  const rehearsing = useRehearsing();
  const close = () => {
    if (!rehearsing()) setDialog(null);
  };
  // Why "Discount" is not offered now, if it is not.
  const discountReason = !discountOpen(order)
    ? 'discountLocked'
    : p.access.discountDenied
      ? 'rolePermissionDenied'
      : null;

  // The ⋯ entries, in their order, each only where it is available; built only while the sheet shows.
  const moreActions = (): MoreAction[] => [
    ...(order.takeaway ? [] : FLOOR_ENTRIES.map(([kind, key]) => ({ key, run: () => p.onFloor(kind) }))),
    ...(p.servers ? [{ key: 'addServer', run: () => setDialog({ kind: 'servers' }) }] : []),
    ...(p.access.shares ? [{ key: 'waiterShares', run: () => setDialog({ kind: 'shares' }) }] : []),
    { key: 'discount', run: () => setDialog({ kind: 'discount' }), why: discountReason },
    { key: 'orderNote', run: () => setDialog({ kind: 'note', lineIds: null, initial: order.note ?? '' }) },
    ...(p.guestLookup ? [{ key: 'guestLink', run: () => setDialog({ kind: 'guest' }) }] : []),
    ...(manualLineOffered ? [{ key: 'manualLine', run: () => setDialog({ kind: 'manualLine' }) }] : []),
    ...(togetherRows.length >= 2 ? [{ key: 'crsTogether', run: () => startPick('together') }] : []),
    ...(mayMove && movableRows.length > 0 ? [{ key: 'moveDishes', run: () => startPick('move') }] : []),
    ...(markableRows.length > 0 ? [{ key: 'markToGo', run: () => startPick('toGo') }] : []),
    ...(cancelOffered(order)
      ? [
          {
            key: 'orderCancel',
            run: () => setDialog({ kind: kitchenLines(order).length > 0 ? 'cancel' : 'cancelAsk' }),
          },
        ]
      : []),
  ];

  return (
    <div class="order-screen" data-form={p.form} data-testid="order-screen">
      {p.form === 'tablet' ? (
        <>
          {menuPanel}
          {check}
        </>
      ) : (
        <>
          <div class="phone-tabs" role="tablist">
            {(['menu', 'check'] as const).map((t) => (
              <button type="button" role="tab" key={t} aria-selected={tab === t} onClick={() => setTab(t)}>
                {t === 'menu'
                  ? texts.t('menuTab')
                  : `${texts.t('checkButton')} (${rows.reduce((n, r) => n + (r.status === 'voided' ? 0 : r.qty), 0)})`}
              </button>
            ))}
          </div>
          {tab === 'menu' ? menuPanel : check}
          <div class="phone-bar">
            <span class="money phone-total">{formatMoney(calc.grand_total, texts.locale)}</span>
            <small class="hint">{texts.t('goToCashier')}</small>
            <button type="button" class="primary send" disabled={!send.enabled} onClick={() => desk.send(orderId)}>
              {sendLabel(texts.t('sendToKitchen'), send.count)}
            </button>
          </div>
        </>
      )}
      {dialog?.kind === 'modifiers' &&
        (() => {
          const dish = menu.dish(dialog.dishId);
          if (!dish) return null;
          return (
            <OrderModifierDialog
              texts={texts}
              layers={p.layers}
              dishName={texts.name(dish.name)}
              unitPrice={menu.priceOf(dish, channelOf(order))}
              taxRateBp={dish.taxRateBp ?? config.taxRateBp}
              groups={menu.groupsOf(dish)}
              onAdd={(modifiers) => {
                close();
                desk.addDish(orderId, dish.id, modifiers, p.course);
              }}
              onClose={close}
            />
          );
        })()}
      {dialog?.kind === 'void' && (
        <OrderVoidDialog
          texts={texts}
          layers={p.layers}
          stage={dialog.stage}
          approval={approvalAt(dialog.stage)}
          permission={dialog.stage === 'post_send' ? VOID_POST : VOID_PRE}
          reasons={voidReasons(p.voidReasons, texts)}
          summary={[p.place, dialog.rowName, texts.t(dialog.stage === 'post_send' ? 'voidItem' : 'removeItem')].join(
            ' · ',
          )}
          approve={p.approve}
          onConfirm={(reason, authorizedBy) => {
            close();
            setSelected(null);
            desk.voidLines(orderId, dialog.lineIds, {
              stage: dialog.stage,
              reason,
              ...(authorizedBy ? { authorizedBy } : {}),
            });
          }}
          onClose={close}
        />
      )}
      {dialog?.kind === 'servers' && p.servers && (
        <OrderServersDialog
          texts={texts}
          layers={p.layers}
          order={order}
          people={p.servers.people()}
          nameOf={p.nameOf}
          confirm={p.servers.confirm}
          onAdd={(employeeId) => desk.addServer(orderId, employeeId)}
          onClose={close}
        />
      )}
      {dialog?.kind === 'shares' && p.access.shares && (
        <OrderSharesDialog
          texts={texts}
          layers={p.layers}
          order={order}
          place={p.place}
          access={p.access.shares}
          nameOf={p.nameOf}
          approve={p.approve}
          onSave={(shares, reason, authorizedBy) => {
            close();
            desk.shares(orderId, shares, reason, authorizedBy);
          }}
          onClose={close}
        />
      )}
      {dialog?.kind === 'stop' && p.stopList && (
        <OrderStopDialog
          texts={texts}
          layers={p.layers}
          dishId={dialog.dishId}
          dishName={texts.name(menu.dish(dialog.dishId)?.name ?? { uz: '' })}
          stopped={dialog.stopped}
          stopList={p.stopList}
          onClose={close}
        />
      )}
      {dialog?.kind === 'note' && (
        <OrderNoteDialog
          texts={texts}
          layers={p.layers}
          title={texts.t(dialog.lineIds ? 'note' : 'orderNote')}
          initial={dialog.initial}
          onApply={(text) => {
            close();
            if (dialog.lineIds) desk.lineNote(orderId, dialog.lineIds, text);
            else desk.orderNote(orderId, text);
          }}
          onClose={close}
        />
      )}
      {dialog?.kind === 'discount' && (
        <OrderDiscountDialog
          texts={texts}
          layers={p.layers}
          current={currentPercentBp(order)}
          place={p.place}
          approve={p.approve}
          onApply={(percentBp, authorizedBy) => {
            close();
            desk.discount(orderId, percentBp, authorizedBy);
          }}
          onClose={close}
        />
      )}
      {dialog?.kind === 'lineDiscount' && (
        <OrderLineDiscountDialog
          texts={texts}
          layers={p.layers}
          place={p.place}
          row={dialog.row}
          current={dialog.current}
          amountMax={dialog.amountMax}
          approve={p.approve}
          onApply={(choice, authorizedBy) => {
            close();
            desk.lineDiscount(orderId, dialog.lineIds, choice, authorizedBy);
          }}
          onClose={close}
        />
      )}
      {dialog?.kind === 'comp' && (
        <OrderCompDialog
          texts={texts}
          layers={p.layers}
          place={p.place}
          row={dialog.row}
          amount={dialog.amount}
          comped={dialog.comped}
          approval={needsApproval(p.access.comp)}
          approve={p.approve}
          onApply={(reason, authorizedBy) => {
            close();
            desk.comp(orderId, dialog.lineIds, !dialog.comped, reason, authorizedBy);
          }}
          onClose={close}
        />
      )}
      {dialog?.kind === 'move' && (
        <OrderMoveDialog
          texts={texts}
          layers={p.layers}
          dishes={dialog.dishes}
          targets={
            p.access.move === 'deny'
              ? { orders: [], tables: [] }
              : moveTargets(order, p.orders, p.tables, p.placeOf, p.now)
          }
          newCheck={p.access.split === 'allow'}
          approval={needsApproval(p.access.move)}
          approve={p.approve}
          onMove={(target, authorizedBy) => move(dialog.lineIds, target, authorizedBy)}
          onClose={close}
        />
      )}
      {dialog?.kind === 'toGo' && (
        <OrderSheet layers={p.layers} title={texts.t('markToGo')} onClose={close}>
          <OrderApprovalPad
            texts={texts}
            permission={DISCOUNT_LINE}
            approve={p.approve}
            summary={[p.place, dialog.dishes, texts.t('markToGo')].join(' · ')}
            ready={true}
            onApproved={(authorizedBy) => {
              close();
              setPick(null);
              desk.toGo(orderId, dialog.lineIds, true, authorizedBy);
            }}
          />
          <div class="sheet-actions">
            <button type="button" onClick={close}>
              {texts.t('cancel')}
            </button>
          </div>
        </OrderSheet>
      )}
      {dialog?.kind === 'together' && (
        <OrderSheet layers={p.layers} title={texts.t('crsPick')} onClose={close}>
          <div class="modifier-choices">
            {COURSE_NUMBERS.map((n) => (
              <button
                type="button"
                key={n}
                onClick={() => {
                  close();
                  setPick(null);
                  desk.lineCourse(orderId, dialog.lineIds, n);
                }}
              >
                {texts.t('course', { n })}
              </button>
            ))}
          </div>
          <div class="sheet-actions">
            <button type="button" onClick={close}>
              {texts.t('cancel')}
            </button>
          </div>
        </OrderSheet>
      )}
      {dialog?.kind === 'cancelAsk' && (
        <OrderSheet layers={p.layers} title={texts.t('orderCancel')} onClose={close}>
          <p>{texts.t('orderCancelAsk')}</p>
          <div class="sheet-actions">
            <button type="button" onClick={close}>
              {texts.t('cancel')}
            </button>
            <button
              type="button"
              class="primary danger"
              onClick={() => {
                close();
                desk.cancel(orderId);
              }}
            >
              {texts.t('orderCancelConfirm')}
            </button>
          </div>
        </OrderSheet>
      )}
      {dialog?.kind === 'cancel' && (
        <OrderVoidDialog
          texts={texts}
          layers={p.layers}
          stage="cancel"
          approval={needsApproval(p.access.cancel)}
          permission={CANCEL}
          reasons={voidReasons(p.voidReasons, texts)}
          summary={[p.place, texts.t('orderCancel')].join(' · ')}
          approve={p.approve}
          onConfirm={(reason, authorizedBy) => {
            close();
            desk.cancel(orderId, { reason, ...(authorizedBy ? { authorizedBy } : {}) });
          }}
          onClose={close}
        />
      )}
      {dialog?.kind === 'bill' && (
        <OrderBillDialog
          texts={texts}
          layers={p.layers}
          bills={guestBills(
            order,
            {
              // The restaurant's name and address do not reach this screen yet.
              brand: '',
              table: order.tableIds.map((id) => p.tables.find((t) => t.id === id)?.label ?? '?').join(' + '),
              server: order.servers[0] ? p.nameOf(order.servers[0]) : undefined,
              number: order.orderNumber ? fullOrderNumber(p.locationCode, order.orderNumber) : undefined,
            },
            p.now,
            texts.locale,
          )}
          onClose={close}
        />
      )}
      {dialog?.kind === 'guest' && p.guestLookup && (
        <OrderGuestDialog
          texts={texts}
          layers={p.layers}
          lookup={p.guestLookup}
          linked={order.guestId ? { name: guest?.name } : null}
          onLink={(found) => {
            close();
            desk.guest(orderId, found.id);
            p.onGuest(found);
          }}
          onRemove={() => {
            close();
            desk.guest(orderId, null);
            p.onGuest(null);
          }}
          onClose={close}
        />
      )}
      {dialog?.kind === 'manualLine' && (
        <OrderManualLineDialog
          texts={texts}
          layers={p.layers}
          pending={banquetLeft}
          onAdd={(line) => {
            close();
            desk.manualLine(orderId, line);
          }}
          onClose={close}
        />
      )}
      {dialog?.kind === 'more' && (
        <OrderMoreSheet texts={texts} layers={p.layers} actions={moreActions()} onClose={close} />
      )}
    </div>
  );
}
