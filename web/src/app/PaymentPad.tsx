// The one-payment pad: the tender, the amount due, and by tender the cash
// keypad with change and quick amounts, or the bank terminal's confirmation.
import { formatMoney } from '../core/locale';
import type { Tiyin } from '../core/money';
import type { Texts } from '../i18n/texts';
import type { AmountKey } from '../payment/amountKeys';
import { type CheckMoney, PAD_TENDERS, type PadTender, QUICK_CASH, cashLine } from '../payment/payRules';
import { PaymentKeypad } from './PaymentKeypad';

const TENDER_TERM: Record<PadTender, string> = { cash: 'cash', card: 'card', click: 'qrPayment' };

export interface PaymentPadProps {
  texts: Texts;
  money: CheckMoney;
  tender: PadTender;
  received: Tiyin;
  waiting: boolean;
  taking: boolean;
  // The cash-limit check's banner and state, drawn above the pay button.
  notice?: preact.ComponentChildren;
  onTender: (tender: PadTender) => void;
  onKey: (key: AmountKey) => void;
  onQuick: (amount: Tiyin) => void;
  onPay: () => void;
  onWait: (waiting: boolean) => void;
}

export function PaymentPad(p: PaymentPadProps) {
  const { texts, money, tender } = p;
  const m = (tiyin: Tiyin) => formatMoney(tiyin, texts.locale);
  const line = tender === 'cash' ? cashLine(money, p.received) : null;
  return (
    <div class="pay-pad" data-testid="payment-pad">
      <div class="pay-tenders" role="radiogroup">
        {PAD_TENDERS.map((t) => (
          <button
            type="button"
            key={t}
            role="radio"
            aria-checked={t === tender}
            disabled={p.waiting}
            onClick={() => p.onTender(t)}
          >
            {texts.t(TENDER_TERM[t])}
          </button>
        ))}
      </div>
      <div class="pay-due">
        <span>{texts.t('amountDue')}</span>
        <strong class="money" data-testid="amount-due">
          {m(money.totals.payable)}
        </strong>
      </div>
      {money.totals.rounding_amount !== 0 && (
        <div class="pay-row" data-testid="rounding">
          <span>{texts.t('rounding')}</span>
          <span class="money">{m(money.totals.rounding_amount)}</span>
        </div>
      )}
      {line ? (
        <>
          <div class="pay-row received">
            <span>{texts.t('received')}</span>
            <strong class="money" data-testid="received">
              {m(p.received)}
            </strong>
          </div>
          <div class={`pay-row change${'short' in line ? ' short' : ''}`} data-testid="change">
            {'short' in line ? (
              <span>{texts.t('shortBy', { amount: m(line.short) })}</span>
            ) : (
              <>
                <span>{texts.t('change')}</span>
                <strong class="money">{m(line.change)}</strong>
              </>
            )}
          </div>
          <div class="pay-quick">
            <button type="button" disabled={p.taking} onClick={() => p.onQuick(money.totals.payable)}>
              {texts.t('exact')}
            </button>
            {QUICK_CASH.map((q) => (
              <button type="button" key={q} disabled={p.taking} onClick={() => p.onQuick(q)}>
                {m(q)}
              </button>
            ))}
          </div>
          <PaymentKeypad texts={texts} disabled={p.taking} onKey={p.onKey} />
          {p.notice}
          <button type="button" class="primary pay-go" disabled={'short' in line || p.taking} onClick={p.onPay}>
            {texts.t('completePayment')}
          </button>
        </>
      ) : p.waiting ? (
        <div class="pay-terminal" role="status">
          <p>{texts.t('confirmOnTerminal')}</p>
          <div class="pay-terminal-actions">
            <button type="button" disabled={p.taking} onClick={() => p.onWait(false)}>
              {texts.t('cancel')}
            </button>
            <button type="button" class="primary pay-go" disabled={p.taking} onClick={p.onPay}>
              {texts.t('terminalApproved')}
            </button>
          </div>
        </div>
      ) : (
        <button type="button" class="primary pay-go" onClick={() => p.onWait(true)}>
          {texts.t(tender === 'card' ? 'payByCard' : 'recordQr')}
        </button>
      )}
    </div>
  );
}
