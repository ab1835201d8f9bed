// A paid check: "Paid", the change, the fiscal receipt's number, the receipt
// on paper, and the way on (the next unpaid check, or the floor).
import { formatMoney } from '../core/locale';
import type { Tiyin } from '../core/money';
import type { PrintSpec } from '../core/print';
import type { EffectiveTemplate } from '../core/printTemplate';
import type { Texts } from '../i18n/texts';
import { FISCAL_MIN_DIGITS, digitsOnly } from '../payment/fiscalDelivery';
import { usePrintDesk } from '../print/printContext';
import { ReceiptPrintPanel } from '../print/ReceiptPrintPanel';

export type FiscalEntry = { state: 'pending' | 'saved' | 'skipped'; number: string };

export interface PaymentResultProps {
  texts: Texts;
  checkId: string;
  change: Tiyin;
  fiscal: FiscalEntry;
  onFiscal: (next: FiscalEntry) => void;
  // The receipt with the fiscal number typed so far.
  receipt: (fiscalNumber: string) => (template: EffectiveTemplate | null) => PrintSpec;
  // Printed: the typed number goes to the hub.
  onPrinted: (fiscalNumber: string) => void;
  continueLabel: string;
  onContinue: () => void;
}

export function PaymentResult(p: PaymentResultProps) {
  const { texts, fiscal } = p;
  const print = usePrintDesk();
  return (
    <div class="pay-result" data-testid="payment-result">
      <p class="pay-paid" role="status">
        {texts.t('paid')}
      </p>
      {p.change > 0 && (
        <div class="pay-due" data-testid="result-change">
          <span>{texts.t('change')}</span>
          <strong class="money">{formatMoney(p.change, texts.locale)}</strong>
        </div>
      )}
      <section class="pay-fiscal" data-testid="fiscal">
        {fiscal.state === 'pending' ? (
          <>
            <p>{texts.t('fiscalManual')}</p>
            <label>
              <span>{texts.t('receiptNumber')}</span>
              <input
                inputMode="numeric"
                autocomplete="off"
                value={fiscal.number}
                onInput={(e) => {
                  const input = e.currentTarget;
                  const number = digitsOnly(input.value);
                  input.value = number;
                  p.onFiscal({ state: 'pending', number });
                }}
              />
            </label>
            <div class="pay-fiscal-actions">
              <button type="button" onClick={() => p.onFiscal({ state: 'skipped', number: fiscal.number })}>
                {texts.t('later')}
              </button>
              <button
                type="button"
                class="primary"
                disabled={fiscal.number.length < FISCAL_MIN_DIGITS}
                onClick={() => p.onFiscal({ state: 'saved', number: fiscal.number })}
              >
                {texts.t('save')}
              </button>
            </div>
          </>
        ) : fiscal.state === 'saved' ? (
          <p role="status">{texts.t('fiscalSaved', { number: fiscal.number })}</p>
        ) : (
          <>
            <p role="status">{texts.t('fiscalQueued')}</p>
            <p class="hint">{texts.t('skipNote')}</p>
          </>
        )}
      </section>
      {print && (
        <ReceiptPrintPanel
          texts={texts}
          ports={{
            print: (document, kind, checkId) => {
              const number = fiscal.state === 'skipped' ? '' : fiscal.number;
              if (number.length >= FISCAL_MIN_DIGITS) p.onPrinted(number);
              return print.port.print(document, kind, checkId);
            },
            settle: (...a) => print.port.settle(...a),
            reroute: (...a) => print.port.reroute(...a),
            cancel: (...a) => print.port.cancel(...a),
            setReceiptPrinter: (...a) => print.port.setReceiptPrinter(...a),
            printers: () => print.port.printers(),
          }}
          printsHere={print.printsHere}
          label={texts.t('printCheck')}
          document={p.receipt(fiscal.state === 'skipped' ? '' : fiscal.number)}
          kind="receipt"
          checkId={p.checkId}
        />
      )}
      <button type="button" class="primary pay-go" onClick={p.onContinue}>
        {p.continueLabel}
      </button>
    </div>
  );
}
