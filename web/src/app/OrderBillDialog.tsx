// The guest bill as it goes on paper: the rows of each check that is not
// paid, laid out by the core exactly as the printer will get them, each with
// its print button when the terminal is linked to a hub.
import type { PrintRow, PrintSpec } from '../core/print';
import type { EffectiveTemplate } from '../core/printTemplate';
import type { Texts } from '../i18n/texts';
import { usePrintDesk } from '../print/printContext';
import { ReceiptPrintPanel } from '../print/ReceiptPrintPanel';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface OrderBillDialogProps {
  texts: Texts;
  layers: BackLayers;
  bills: { checkId: string; rows: PrintRow[]; build: (template: EffectiveTemplate | null) => PrintSpec }[];
  onClose: () => void;
}

function PaperRow({ row }: { row: PrintRow }) {
  const look = [row.style, row.size, row.align].filter(Boolean).join(' ');
  return <div class={`paper-row ${look}`}>{row.text || '\u00A0'}</div>;
}

export function OrderBillDialog({ texts, layers, bills, onClose }: OrderBillDialogProps) {
  const print = usePrintDesk();
  return (
    <OrderSheet layers={layers} title={texts.t('billButton')} onClose={onClose} class="bill-dialog">
      <div class="bill-papers">
        {bills.map((bill) => (
          <div key={bill.checkId} class="bill-paper-print">
            <div class="paper" data-testid="bill-paper">
              {bill.rows.map((row, i) => (
                <PaperRow key={i} row={row} />
              ))}
            </div>
            {print && (
              <ReceiptPrintPanel
                texts={texts}
                ports={print.port}
                printsHere={print.printsHere}
                label={texts.t('printBill')}
                document={bill.build}
                kind="prebill"
                checkId={bill.checkId}
              />
            )}
          </div>
        ))}
      </div>
      <div class="sheet-actions">
        <button type="button" onClick={onClose}>
          {texts.t('close')}
        </button>
      </div>
    </OrderSheet>
  );
}
