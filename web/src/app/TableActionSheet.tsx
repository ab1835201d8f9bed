// The table's actions, opened by a long press: the table and its state, then
// one large button per action. An action that cannot be taken stays with its
// reason under it.
import type { TableAction, TableSheet } from '../floor/tableActions';
import type { Texts } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface TableActionSheetProps {
  texts: Texts;
  layers: BackLayers;
  sheet: TableSheet;
  onAction: (action: TableAction) => void;
  onClose: () => void;
}

export function TableActionSheet({ texts, layers, sheet, onAction, onClose }: TableActionSheetProps) {
  return (
    <OrderSheet layers={layers} title={sheet.title} onClose={onClose} class="table-actions">
      <p class="table-actions-status">{sheet.status}</p>
      <ul class="table-actions-list">
        {sheet.entries.map((e, i) => (
          <li key={i}>
            <button
              type="button"
              data-action={e.action.kind}
              disabled={e.disabled !== undefined}
              onClick={() => onAction(e.action)}
            >
              {e.label}
            </button>
            {e.disabled && <small class="table-actions-reason">{e.disabled}</small>}
          </li>
        ))}
      </ul>
      <button type="button" class="dialog-close" onClick={onClose}>
        {texts.t('close')}
      </button>
    </OrderSheet>
  );
}
