// The check half of the order screen: the title with the guests, the order
// note, the rows (per course when the order has courses) with "+" and "−",
// the selected row's actions, the totals and the send button. In pick mode
// the rows carry ticks instead and the totals give way to the pick bar.
import type { CheckConfig } from '../core/checkCalc';
import type { CalcResult } from '../core/checkCalc';
import { COURSE_CHOICES } from '../core/courses';
import { formatCount, formatMoney, formatPercent } from '../core/locale';
import type { Texts } from '../i18n/texts';
import type { CheckRow, SendView } from '../orders/checkRows';
import { courseGroups, sendLabel } from '../orders/checkRows';
import type { StoppedInChecks } from './useStoppedInChecks';
import type { FoundGuest } from '../orders/guestLink';
import { formatLineQty } from '../orders/manualLine';
import { GuestAlerts } from './OrderGuestDialog';

export interface RowActions {
  plus: (row: CheckRow) => void;
  minus: (row: CheckRow) => void;
  // The stepper's "−": never below one portion.
  less: (row: CheckRow) => void;
  remove: (row: CheckRow) => void;
  voidRow: (row: CheckRow) => void;
  note: (row: CheckRow) => void;
  discount: (row: CheckRow) => void;
  comp: (row: CheckRow) => void;
  course: (row: CheckRow, courseNo: number) => void;
  // Marks the row as to go, or takes the mark off a marked row.
  toGo: (row: CheckRow) => void;
}

// Which of the selected row's actions are offered.
export interface RowOffers {
  discount: boolean;
  comp: boolean;
  course: boolean;
  toGo: boolean;
}

// Pick mode: the rows that may be ticked, the ticked ones and the bar's go button.
export interface PickView {
  eligible: (row: CheckRow) => boolean;
  ticked: ReadonlySet<string>;
  go: string;
  onTick: (row: CheckRow) => void;
  onAll: () => void;
  onClear: () => void;
  onGo: () => void;
  onCancel: () => void;
}

export interface OrderCheckProps {
  texts: Texts;
  guests: number;
  // The names of the order's servers, the one who opened it first.
  servers: readonly string[];
  note?: string;
  // The linked guest, whose alerts warn over the rows.
  guest?: FoundGuest;
  rows: CheckRow[];
  byCourse: boolean;
  selected: string | null;
  // Whether removing (new rows) or voiding (sent rows) needs a manager.
  approvalFor: (row: CheckRow) => boolean;
  totals: CalcResult;
  config: CheckConfig;
  send: SendView;
  onSelect: (key: string | null) => void;
  actions: RowActions;
  offers: (row: CheckRow) => RowOffers;
  pick: PickView | null;
  onSend: () => void;
  onMore: () => void;
  // The guest bill's preview; offered once the check has a dish.
  onBill: () => void;
  // The payment screen; null when this person may not take payments (the
  // note says where payment is), absent where there is no payment at all.
  onPay?: (() => void) | null;
  // Stopped dishes already on open orders: the waiter tells the guests.
  stoppedInChecks?: StoppedInChecks;
  // Banquet amounts not yet on the check, and the way to add them.
  banquet?: { names: readonly string[]; onAdd: () => void };
}

const STATUS_KEYS = { new: 'lineNew', sent: 'lineSent', voided: 'lineVoided' } as const;

function Discount({ texts, row }: { texts: Texts; row: CheckRow }) {
  const d = row.discount;
  if (!d || row.comped) return null;
  const value =
    d.type === 'percent' ? formatPercent(d.valueBp ?? 0, texts.locale) : formatMoney(-(d.value ?? 0), texts.locale);
  return <small class="row-discount">{`${texts.t('discount')} ${value}`}</small>;
}

function Row({ texts, row, selected, p }: { texts: Texts; row: CheckRow; selected: boolean; p: OrderCheckProps }) {
  const live = row.status !== 'voided';
  const pick = p.pick;
  const pickable = pick !== null && pick.eligible(row);
  const ticked = pick !== null && pick.ticked.has(row.key);
  const offers = selected && live && !pick ? p.offers(row) : null;
  return (
    <li
      class={`check-row status-${row.status}`}
      data-row={row.key}
      data-status={row.status}
      aria-selected={selected}
      data-comped={row.comped ? 'true' : undefined}
    >
      <div
        class="row-main"
        role={pick ? 'checkbox' : undefined}
        aria-checked={pick ? ticked : undefined}
        aria-disabled={pick ? !pickable : undefined}
        onClick={() => (pick ? pickable && pick.onTick(row) : p.onSelect(selected ? null : row.key))}
      >
        <span class="row-qty">
          {pick && <span class={`row-tick${ticked ? ' on' : ''}${pickable ? '' : ' locked'}`} aria-hidden="true" />}
          {formatLineQty(row.qty, texts.locale)}×
        </span>
        <span class="row-name">
          {row.name}
          {(row.modifiers || row.takeaway || row.comped) && (
            <small class="row-modifiers">
              {[row.modifiers, row.takeaway ? texts.t('takeawayLineTag') : '', row.comped ? texts.t('compedTag') : '']
                .filter(Boolean)
                .join(' · ')}
            </small>
          )}
          <Discount texts={texts} row={row} />
          {row.note && <small class="row-note">{row.note}</small>}
        </span>
        <span class={`row-status status-${row.status}`}>{texts.t(STATUS_KEYS[row.status])}</span>
        <span class="row-amount money">{formatMoney(row.amount, texts.locale)}</span>
      </div>
      {live && !pick && (
        <div class="row-steps">
          <button type="button" class="step" aria-label={`− ${row.name}`} onClick={() => p.actions.minus(row)}>
            −
          </button>
          {/* A line typed by hand is not a dish the kitchen could make again. */}
          <button
            type="button"
            class="step"
            aria-label={`+ ${row.name}`}
            disabled={row.source.custom === true}
            onClick={() => p.actions.plus(row)}
          >
            +
          </button>
        </div>
      )}
      {offers && (
        <div class="row-actions">
          {row.status === 'new' ? (
            <>
              <span class="qty-stepper" role="group" aria-label={texts.t('lineQuantity')}>
                <button
                  type="button"
                  class="step"
                  aria-label={`${texts.t('lineQuantity')} −`}
                  disabled={row.qty <= 1}
                  onClick={() => p.actions.less(row)}
                >
                  −
                </button>
                <output class="money" data-testid="qty-value">
                  {formatCount(row.qty, texts.locale)}
                </output>
                <button
                  type="button"
                  class="step"
                  aria-label={`${texts.t('lineQuantity')} +`}
                  onClick={() => p.actions.plus(row)}
                >
                  +
                </button>
              </span>
              <button type="button" onClick={() => p.actions.note(row)}>
                {texts.t('note')}
              </button>
              <button type="button" onClick={() => p.actions.remove(row)}>
                {texts.t('removeAction')}
              </button>
            </>
          ) : (
            <button type="button" onClick={() => p.actions.voidRow(row)}>
              {texts.t('voidAction')}
            </button>
          )}
          {offers.discount && (
            <button type="button" onClick={() => p.actions.discount(row)}>
              {texts.t('discount')}
            </button>
          )}
          {offers.comp && (
            <button type="button" onClick={() => p.actions.comp(row)}>
              {texts.t('compAction')}
            </button>
          )}
          {offers.toGo && (
            <button type="button" onClick={() => p.actions.toGo(row)}>
              {texts.t(row.takeaway ? 'unmarkToGo' : 'markToGo')}
            </button>
          )}
          {offers.course && (
            <label class="row-course">
              {texts.t('coursePicker')}
              <select
                value={String(row.courseNo)}
                onChange={(e) => p.actions.course(row, Number((e.target as HTMLSelectElement).value))}
              >
                {COURSE_CHOICES.filter((c) => c !== 'auto').map((c) => (
                  <option key={c} value={String(c)}>
                    {texts.t('course', { n: c as number })}
                  </option>
                ))}
              </select>
            </label>
          )}
          {p.approvalFor(row) && <small class="hint">{texts.t('approvalNeededNote')}</small>}
        </div>
      )}
    </li>
  );
}

function PickBar({ texts, pick }: { texts: Texts; pick: PickView }) {
  return (
    <div class="pick-bar" data-testid="pick-bar">
      <strong>{texts.t('pickSelected', { n: pick.ticked.size })}</strong>
      <div class="pick-choice">
        <button type="button" onClick={pick.onAll}>
          {texts.t('selectAll')}
        </button>
        <button type="button" onClick={pick.onClear}>
          {texts.t('clearSelection')}
        </button>
      </div>
      <div class="sheet-actions">
        <button type="button" onClick={pick.onCancel}>
          {texts.t('cancel')}
        </button>
        <button type="button" class="primary" disabled={pick.ticked.size === 0} onClick={pick.onGo}>
          {pick.go}
        </button>
      </div>
    </div>
  );
}

export function Totals({ texts, totals, config }: Pick<OrderCheckProps, 'texts' | 'totals' | 'config'>) {
  const line = (label: string, amount: number, testId?: string) => (
    <div class="total-line" data-testid={testId}>
      <span>{label}</span>
      <span class="money">{formatMoney(amount, texts.locale)}</span>
    </div>
  );
  const rate = formatPercent(config.taxRateBp, texts.locale);
  return (
    <div class="check-totals">
      {line(texts.t('subtotal'), totals.subtotal)}
      {totals.check_discount_total > 0 && line(texts.t('discount'), -totals.check_discount_total)}
      {totals.service_charge !== 0 &&
        line(
          `${texts.t('serviceCharge')} ${formatPercent(config.serviceChargeBp, texts.locale)}`,
          totals.service_charge,
        )}
      {line(texts.t(config.taxInclusive ? 'inclVat' : 'vatRate', { rate }), totals.tax_amount)}
      <div class="total-line grand" data-testid="grand-total">
        <span>{texts.t('total')}</span>
        <span class="money">{formatMoney(totals.grand_total, texts.locale)}</span>
      </div>
    </div>
  );
}

export function OrderCheck(p: OrderCheckProps) {
  const { texts, rows } = p;
  const groups = courseGroups(rows, p.byCourse);
  return (
    <section class="order-check" aria-label={texts.t('checkButton')}>
      <header class="check-head">
        <h2>
          {texts.t('checkButton')} · {texts.t('guestCount', { n: p.guests })}
        </h2>
        <button type="button" class="more" aria-label={texts.t('moreActions')} onClick={p.onMore}>
          ⋯
        </button>
      </header>
      {p.note && <p class="order-note">{p.note}</p>}
      {p.servers.length > 0 && (
        <ul class="server-chips" aria-label={texts.t('serversTitle')} data-testid="server-chips">
          {p.servers.map((name, i) => (
            <li key={i} class="chip">
              {name}
            </li>
          ))}
        </ul>
      )}
      {p.guest && p.guest.alerts.length > 0 && (
        <div class="guest-banner tone-warning" role="status" data-testid="guest-alerts">
          <strong>{texts.t('guestAlerts', { name: p.guest.name })}</strong>
          <GuestAlerts guest={p.guest} />
        </div>
      )}
      {p.stoppedInChecks && p.stoppedInChecks.names.length > 0 && (
        <div class="stopped-banner tone-warning" role="status" data-testid="stopped-in-check">
          <strong>{texts.t('stopListInCheck')}</strong>
          <span>{p.stoppedInChecks.names.join(', ')}</span>
          <span>{texts.t('stopListTellGuest')}</span>
          <button type="button" onClick={p.stoppedInChecks.seen}>
            {texts.t('close')}
          </button>
        </div>
      )}
      {p.banquet && (
        <div class="stopped-banner tone-warning" role="status" data-testid="banquet-pending">
          <strong>{texts.t('banquetPending')}</strong>
          <span>{p.banquet.names.join(', ')}</span>
          <button type="button" onClick={p.banquet.onAdd}>
            {texts.t('banquetAdd')}
          </button>
        </div>
      )}
      {rows.length === 0 ? (
        <p class="check-empty">{texts.t('checkEmpty')}</p>
      ) : (
        <ul class="check-rows" data-testid="check-rows">
          {groups.map(([course, list]) => (
            <>
              {course !== null && <li class="course-header">{texts.t('course', { n: course })}</li>}
              {list.map((row) => (
                <Row key={row.key} texts={texts} row={row} selected={p.selected === row.key} p={p} />
              ))}
            </>
          ))}
        </ul>
      )}
      {p.pick ? (
        <PickBar texts={texts} pick={p.pick} />
      ) : (
        rows.length > 0 && <Totals texts={texts} totals={p.totals} config={p.config} />
      )}
      {!p.pick && (
        <div class="check-send">
          <div class="check-actions">
            <button type="button" class="bill" disabled={!rows.some((r) => r.status !== 'voided')} onClick={p.onBill}>
              {texts.t('billButton')}
            </button>
            {p.onPay && (
              <button type="button" class="pay" disabled={!rows.some((r) => r.status !== 'voided')} onClick={p.onPay}>
                {texts.t('checkButton')}
              </button>
            )}
            <button type="button" class="primary send" disabled={!p.send.enabled} onClick={p.onSend}>
              {sendLabel(texts.t('sendToKitchen'), p.send.count)}
            </button>
          </div>
          {p.onPay === null && <small class="hint">{texts.t('goToCashier')}</small>}
          {p.send.timers.map((t) => (
            <small key={t.courseNo} class="send-timer">
              {texts.t('courseGoesOutIn', { course: texts.t('course', { n: t.courseNo }), min: t.minutes })}
            </small>
          ))}
        </div>
      )}
    </section>
  );
}
