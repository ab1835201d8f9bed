// One document on its way to paper: the print button, then the state the
// cashier reads (printing, printed, did not print) and the ways out of a
// failed print. The order screen's bill uses it; so can the payment screen.
import { useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import type { PrintKind } from './printers';
import { pickOrder } from './printers';
import type { DocumentSource } from './printPort';
import {
  type ReceiptPorts,
  type ReceiptPrintState,
  picked,
  printAndFollow,
  printerLabel,
  rerouteAndFollow,
  skip,
  stateText,
} from './receiptPrint';
import './print.css';

export interface ReceiptPrintPanelProps {
  texts: Texts;
  ports: ReceiptPorts;
  // Whether this terminal can write to a printer itself (inside the host).
  printsHere: boolean;
  label: string;
  document: DocumentSource;
  kind: PrintKind;
  checkId?: string;
}

export function ReceiptPrintPanel({
  texts,
  ports,
  printsHere,
  label,
  document,
  kind,
  checkId,
}: ReceiptPrintPanelProps) {
  const [state, setState] = useState<ReceiptPrintState>({ kind: 'idle' });
  const t = (key: string) => texts.t(key);
  const print = (p: ReceiptPorts) => p.print(document, kind, checkId);
  const run = (step: () => Promise<ReceiptPrintState>) => {
    setState({ kind: 'printing' });
    void step().then(setState, () => setState({ kind: 'error', error: 'other' }));
  };
  const text = stateText(state, t);
  const failed = state.kind === 'failed' || state.kind === 'error';
  return (
    <div class="receipt-print" data-testid="receipt-print">
      {text && (
        <p class={`receipt-print-state${failed ? ' tone-danger' : ''}`} role={failed ? 'alert' : 'status'}>
          {text}
        </p>
      )}
      {state.kind === 'error' && state.error === 'offline' && !printsHere && (
        <p class="receipt-print-state" role="note">
          {t('printNotHere')}
        </p>
      )}
      <div class="sheet-actions">
        {(state.kind === 'idle' || state.kind === 'done') && (
          <button type="button" onClick={() => run(() => printAndFollow(ports, print))}>
            {label}
          </button>
        )}
        {state.kind === 'failed' && (
          <>
            <button type="button" onClick={() => run(() => rerouteAndFollow(ports, state.jobId, state.printerId))}>
              {t('retry')}
            </button>
            {ports.printers().length > 1 && (
              <button type="button" onClick={() => setState({ kind: 'pick', jobId: state.jobId })}>
                {t('otherPrinter')}
              </button>
            )}
            <button type="button" onClick={() => run(() => skip(ports, state.jobId))}>
              {t('skipTask')}
            </button>
          </>
        )}
        {state.kind === 'error' && (
          <button type="button" onClick={() => setState({ kind: 'idle' })}>
            {t('gotIt')}
          </button>
        )}
      </div>
      {state.kind === 'pick' && (
        <fieldset class="receipt-print-pick">
          <legend>{t('pickPrinter')}</legend>
          {pickOrder(ports.printers()).map((printer) => (
            <button key={printer.id} type="button" onClick={() => run(() => picked(ports, state, printer.id, print))}>
              {printerLabel(printer, t)}
            </button>
          ))}
        </fieldset>
      )}
    </div>
  );
}
