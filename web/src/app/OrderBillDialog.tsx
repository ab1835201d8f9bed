// The guest bill as it goes on paper: the rows of each check that is not
// paid, laid out by the core exactly as the printer will get them.
import type { PrintRow } from '../core/print';
import type { Texts } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface OrderBillDialogProps {
  texts: Texts;
  layers: BackLayers;
  bills: { checkId: string; rows: PrintRow[] }[];
  onClose: () => void;
}

function PaperRow({ row }: { row: PrintRow }) {
  const look = [row.style, row.size, row.align].filter(Boolean).join(' ');
  return <div class={`paper-row ${look}`}>{row.text || '\u00A0'}</div>;
}

export function OrderBillDialog({ texts, layers, bills, onClose }: OrderBillDialogProps) {
  return (
    <OrderSheet layers={layers} title={texts.t('billButton')} onClose={onClose} class="bill-dialog">
      <div class="bill-papers">
        {bills.map((bill) => (
          <div key={bill.checkId} class="paper" data-testid="bill-paper">
            {bill.rows.map((row, i) => (
              <PaperRow key={i} row={row} />
            ))}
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
