// The check half of the order screen: the title with the guests, the order
// note, the rows (per course when the order has courses) with "+" and "−",
// the selected row's actions, the totals and the send button.
import type { CheckConfig } from '../core/checkCalc';
import type { CalcResult } from '../core/checkCalc';
import { formatCount, formatMoney, formatPercent } from '../core/locale';
import type { Texts } from '../i18n/texts';
import type { CheckRow, SendView } from '../orders/checkRows';
import { sendLabel } from '../orders/checkRows';

export interface RowActions {
  plus: (row: CheckRow) => void;
  minus: (row: CheckRow) => void;
  remove: (row: CheckRow) => void;
  voidRow: (row: CheckRow) => void;
  note: (row: CheckRow) => void;
}

export interface OrderCheckProps {
  texts: Texts;
  guests: number;
  note?: string;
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
  onSend: () => void;
  onMore: () => void;
}

const STATUS_KEYS = { new: 'lineNew', sent: 'lineSent', voided: 'lineVoided' } as const;

function Row({ texts, row, selected, p }: { texts: Texts; row: CheckRow; selected: boolean; p: OrderCheckProps }) {
  const live = row.status !== 'voided';
  return (
    <li class={`check-row status-${row.status}`} data-row={row.key} data-status={row.status} aria-selected={selected}>
      <div class="row-main" onClick={() => p.onSelect(selected ? null : row.key)}>
        <span class="row-qty">{formatCount(row.qty, texts.locale)}×</span>
        <span class="row-name">
          {row.name}
          {(row.modifiers || row.takeaway) && (
            <small class="row-modifiers">
              {[row.modifiers, row.takeaway ? texts.t('takeawayLineTag') : ''].filter(Boolean).join(' · ')}
            </small>
          )}
          {row.note && <small class="row-note">{row.note}</small>}
        </span>
        <span class={`row-status status-${row.status}`}>{texts.t(STATUS_KEYS[row.status])}</span>
        <span class="row-amount money">{formatMoney(row.amount, texts.locale)}</span>
      </div>
      {live && (
        <div class="row-steps">
          <button type="button" class="step" aria-label={`− ${row.name}`} onClick={() => p.actions.minus(row)}>
            −
          </button>
          <button type="button" class="step" aria-label={`+ ${row.name}`} onClick={() => p.actions.plus(row)}>
            +
          </button>
        </div>
      )}
      {selected && live && (
        <div class="row-actions">
          {row.status === 'new' ? (
            <>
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
          {p.approvalFor(row) && <small class="hint">{texts.t('approvalNeededNote')}</small>}
        </div>
      )}
    </li>
  );
}

function Totals({ texts, totals, config }: Pick<OrderCheckProps, 'texts' | 'totals' | 'config'>) {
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
  const groups: [number | null, CheckRow[]][] = [];
  for (const row of rows) {
    const key = p.byCourse ? row.courseNo : null;
    const last = groups[groups.length - 1];
    if (last && last[0] === key) last[1].push(row);
    else groups.push([key, [row]]);
  }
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
      {rows.length > 0 && <Totals texts={texts} totals={p.totals} config={p.config} />}
      <div class="check-send">
        <button type="button" class="primary send" disabled={!p.send.enabled} onClick={p.onSend}>
          {sendLabel(texts.t('sendToKitchen'), p.send.count)}
        </button>
        {p.send.timers.map((t) => (
          <small key={t.courseNo} class="send-timer">
            {texts.t('courseGoesOutIn', { course: texts.t('course', { n: t.courseNo }), min: t.minutes })}
          </small>
        ))}
      </div>
    </section>
  );
}
