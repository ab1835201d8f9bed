// The order screen: the menu on one side, the check on the other (on a phone
// two tabs over a sticky bar with the total and Send). It draws and collects
// taps; every change goes through the order desk.
import { useMemo, useState } from 'preact/hooks';
import type { CourseChoice, CourseGaps } from '../core/courses';
import { hasCourses } from '../core/courses';
import type { VoidStage } from '../core/events';
import { formatMoney } from '../core/locale';
import { type OrderState, configOf, totals } from '../core/orders';
import type { Texts } from '../i18n/texts';
import { type OrderAccess, VOID_POST, VOID_PRE, needsApproval } from '../orders/access';
import type { Approve } from '../orders/approval';
import {
  type CheckRow,
  checkRows,
  minusOf,
  plusOf,
  removeOf,
  sendLabel,
  sendView,
  type RowChange,
} from '../orders/checkRows';
import { type PreparedMenu, channelOf, dishCards } from '../orders/menu';
import { courseOrder } from '../orders/courseOrder';
import type { OrderDesk } from '../orders/orderDesk';
import { currentPercentBp, discountOpen } from '../orders/orderSteps';
import type { BackLayers } from '../shell/backLayers';
import type { FormFactor } from '../shell/formFactor';
import { OrderCheck } from './OrderCheck';
import { OrderMenu } from './OrderMenu';
import { OrderDiscountDialog } from './OrderDiscountDialog';
import { OrderModifierDialog } from './OrderModifierDialog';
import { OrderNoteDialog } from './OrderNoteDialog';
import { OrderSheet } from './OrderSheet';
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
}

type Dialog =
  | { kind: 'modifiers'; dishId: string }
  | { kind: 'void'; lineIds: string[]; stage: VoidStage; rowName: string }
  | { kind: 'note'; lineIds: string[] | null; initial: string }
  | { kind: 'more' }
  | { kind: 'discount' }
  | null;

export function OrderScreen(p: OrderScreenProps) {
  const { texts, order, menu, desk } = p;
  const orderId = order.orderId;
  const [search, setSearch] = useState('');
  const [chosenCategory, setCategory] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [dialog, setDialog] = useState<Dialog>(null);
  const [tab, setTab] = useState<'menu' | 'check'>('menu');

  const active = menu.activeCategory(chosenCategory);
  const categories = useMemo(() => menu.navigation(active), [menu, active]);
  const cards = dishCards(menu, order, { category: active, search, channel: channelOf(order), nameOf: texts.name });
  const rows = checkRows(order);
  const send = sendView(order, p.gaps, p.now);
  const calc = totals(order);
  const config = configOf(order);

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

  const check = (
    <OrderCheck
      texts={texts}
      guests={order.guestCount}
      note={order.note}
      rows={rows}
      byCourse={hasCourses(courseOrder(order))}
      selected={selected}
      approvalFor={(row) => approvalAt(stageOf(row))}
      totals={calc}
      config={config}
      send={send}
      onSelect={setSelected}
      actions={{
        plus: (row) => rowChange(row, plusOf(row)),
        minus: (row) => rowChange(row, minusOf(row, approvalAt('pre_send'))),
        remove: (row) => rowChange(row, removeOf(row, approvalAt('pre_send'))),
        voidRow: (row) =>
          setDialog({ kind: 'void', lineIds: row.lineIds.slice(-1), stage: 'post_send', rowName: row.name }),
        note: (row) => setDialog({ kind: 'note', lineIds: row.lineIds, initial: row.note ?? '' }),
      }}
      onSend={() => desk.send(orderId)}
      onMore={() => {
        setSelected(null);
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
    />
  );
  const close = () => setDialog(null);
  // Why "Discount" is not offered now, if it is not.
  const discountReason = !discountOpen(order)
    ? 'discountLocked'
    : p.access.discountDenied
      ? 'rolePermissionDenied'
      : null;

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
      {dialog?.kind === 'more' && (
        <OrderSheet layers={p.layers} title={texts.t('moreActions')} onClose={close}>
          <ul class="more-entries">
            <li>
              <button type="button" disabled={discountReason !== null} onClick={() => setDialog({ kind: 'discount' })}>
                {texts.t('discount')}
              </button>
              {discountReason && <small class="entry-reason">{texts.t(discountReason)}</small>}
            </li>
            <li>
              <button
                type="button"
                onClick={() => setDialog({ kind: 'note', lineIds: null, initial: order.note ?? '' })}
              >
                {texts.t('orderNote')}
              </button>
            </li>
          </ul>
          <button type="button" class="dialog-close" onClick={close}>
            {texts.t('close')}
          </button>
        </OrderSheet>
      )}
    </div>
  );
}
