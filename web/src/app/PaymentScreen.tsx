// The payment screen: one check at a time, the check on the left and the pad
// on the right; after a paid check its result, the fiscal number and the
// receipt, then the next unpaid check or back to the floor.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { formatMoney } from '../core/locale';
import type { Tiyin } from '../core/money';
import type { CheckState, OrderState } from '../core/orders';
import type { Texts } from '../i18n/texts';
import type { BillHeader } from '../orders/guestBill';
import { type AmountKey, amountKey, amountOfEntry, entryOfAmount } from '../payment/amountKeys';
import { type CashLimitAnswer, type CashLimitPort, cashCheckApplies } from '../payment/cashLimit';
import { type PadTender, checkMoney, closingPlan, firstUnpaid } from '../payment/payRules';
import type { PaymentDesk } from '../payment/paymentDesk';
import { receiptDocument, receiptView } from '../payment/receipt';
import { PaymentCheck } from './PaymentCheck';
import { PaymentPad } from './PaymentPad';
import { type FiscalEntry, PaymentResult } from './PaymentResult';
import './payment.css';

export interface PaymentScreenProps {
  texts: Texts;
  order: OrderState;
  desk: PaymentDesk;
  newId: () => string;
  now: number;
  // What the receipt's header knows beyond the order.
  header: BillHeader;
  // A fiscal number typed for a paid check, on its way to the hub.
  onFiscal?: (checkId: string, fiscalNumber: string) => void;
  // The last result left: the order has left the terminal.
  onDone: () => void;
  // The hub's cash-limit check; absent without a hub.
  cashLimit?: CashLimitPort;
  employeeId: string;
}

type LimitState = { kind: 'checking' } | Extract<CashLimitAnswer, { kind: 'refused' }> | null;

interface Result {
  checkId: string;
  change: Tiyin;
}

const NO_FISCAL: FiscalEntry = { state: 'pending', number: '' };

export function PaymentScreen(p: PaymentScreenProps) {
  const { texts, order } = p;
  const [checkId, setCheckId] = useState(() => (firstUnpaid(order) ?? order.checks[0]).checkId);
  const [tender, setTender] = useState<PadTender>('cash');
  const [entry, setEntry] = useState('');
  const [waiting, setWaiting] = useState(false);
  const [taking, setTaking] = useState(false);
  const [result, setResult] = useState<Result | null>(null);
  const [fiscal, setFiscal] = useState<FiscalEntry>(NO_FISCAL);
  // One payment id per attempt: the core books an id once, so a second tap
  // that gets through is refused there too.
  const paymentId = useRef(p.newId());
  // Set while a payment is being taken: a second tap meanwhile does nothing.
  const busy = useRef(false);
  const [limit, setLimit] = useState<LimitState>(null);
  // The check and tender a cash-limit answer is awaited for; another answer is dropped.
  const askedFor = useRef<string | null>(null);

  const check: CheckState = order.checks.find((c) => c.checkId === checkId) ?? order.checks[0];
  const money = useMemo(() => checkMoney(order, check, tender), [order, check, tender]);
  const received = amountOfEntry(entry);

  const reset = () => {
    setEntry('');
    setWaiting(false);
    setLimit(null);
    askedFor.current = null;
  };
  const choose = (next: string) => {
    setCheckId(next);
    reset();
  };

  // Whether the hub lets this much cash be taken; true when it cannot say.
  const cashAllowed = async (amount: Tiyin): Promise<boolean> => {
    if (!p.cashLimit || !cashCheckApplies(p.cashLimit.online(), tender, amount)) return true;
    const asked = `${check.checkId}|${tender}`;
    askedFor.current = asked;
    setLimit({ kind: 'checking' });
    const answer = await p.cashLimit.check(p.employeeId, check.checkId, amount);
    if (askedFor.current !== asked) return false; // the cashier moved on meanwhile
    askedFor.current = null;
    setLimit(answer.kind === 'refused' ? answer : null);
    return answer.kind !== 'refused';
  };

  const pay = async () => {
    if (busy.current) return;
    const plan = closingPlan(money, tender, received);
    if (!plan) return;
    busy.current = true;
    setTaking(true);
    try {
      if (!(await cashAllowed(plan.amount))) return;
      if (!p.desk.take(order.orderId, check.checkId, paymentId.current, plan)) return;
      paymentId.current = p.newId();
      setResult({ checkId: check.checkId, change: plan.change });
      setFiscal(NO_FISCAL);
      reset();
    } finally {
      busy.current = false;
      setTaking(false);
    }
  };

  const nextUnpaid = order.checks.find((c) => c.status !== 'paid' && c.checkId !== result?.checkId);
  const numberOf = (c: CheckState) => order.checks.indexOf(c) + 1;
  const goOn = () => {
    if (nextUnpaid) {
      setResult(null);
      choose(nextUnpaid.checkId);
    } else {
      p.desk.leave(order.orderId);
      p.onDone();
    }
  };
  const paidCheck = result && order.checks.find((c) => c.checkId === result.checkId);

  return (
    <div class="payment-screen" data-testid="payment-screen">
      <div class="pay-left">
        {order.checks.length > 1 && (
          <div class="pay-checks" role="radiogroup" aria-label={texts.t('checkButton')}>
            {order.checks.map((c) => (
              <button
                type="button"
                role="radio"
                key={c.checkId}
                aria-checked={c.checkId === check.checkId}
                disabled={c.status === 'paid' || result !== null || waiting}
                onClick={() => choose(c.checkId)}
              >
                <span>{texts.t('checkN', { n: numberOf(c) })}</span>
                <span class="money">
                  {c.status === 'paid'
                    ? texts.t('paid')
                    : formatMoney(checkMoney(order, c, 'card').totals.grand_total, texts.locale)}
                </span>
              </button>
            ))}
          </div>
        )}
        <PaymentCheck texts={texts} order={order} check={check} n={numberOf(check)} totals={money.totals} />
      </div>
      <div class="pay-right">
        {result && paidCheck ? (
          <PaymentResult
            texts={texts}
            checkId={result.checkId}
            change={result.change}
            fiscal={fiscal}
            onFiscal={(next) => {
              setFiscal(next);
              if (next.state === 'saved') p.onFiscal?.(result.checkId, next.number);
            }}
            receipt={(fiscalNumber) =>
              receiptDocument(receiptView(order, paidCheck, p.header, p.now, texts.locale, fiscalNumber || undefined))
            }
            onPrinted={(number) => p.onFiscal?.(result.checkId, number)}
            continueLabel={nextUnpaid ? texts.t('checkN', { n: numberOf(nextUnpaid) }) : texts.t('tables')}
            onContinue={goOn}
          />
        ) : (
          <PaymentPad
            texts={texts}
            money={money}
            tender={tender}
            received={received}
            waiting={waiting}
            taking={taking}
            onTender={(next) => {
              setTender(next);
              reset();
            }}
            onKey={(key: AmountKey) => setEntry(amountKey(entry, key, false))}
            onQuick={(amount) => setEntry(entryOfAmount(amount))}
            notice={<CashLimitNotice texts={texts} limit={limit} />}
            onPay={() => void pay()}
            onWait={setWaiting}
          />
        )}
      </div>
    </div>
  );
}

function CashLimitNotice({ texts, limit }: { texts: Texts; limit: LimitState }) {
  const banner = useRef<HTMLDivElement>(null);
  useEffect(() => banner.current?.scrollIntoView({ block: 'nearest' }), [limit]);
  if (!limit) return null;
  if (limit.kind === 'checking') {
    return (
      <p class="hint" role="status">
        {texts.t('cashLimitChecking')}
      </p>
    );
  }
  const m = (tiyin: Tiyin) => formatMoney(tiyin, texts.locale);
  return (
    <div ref={banner} class="pay-banner tone-danger" role="alert" data-testid="cash-limit">
      <strong>{texts.t('cashLimitTitle')}</strong>
      <p>{texts.t('cashLimitBody', { code: limit.code, amount: m(limit.amount), limit: m(limit.limit) })}</p>
      <p>{texts.t('cashLimitAdvice')}</p>
    </div>
  );
}
