// The order screen's ⋯ sheet: its entries in their order, each a glossary
// text and what a tap does; an entry offered but not possible now says why.
import type { Texts } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface MoreAction {
  key: string;
  run: () => void;
  // The glossary key of why it cannot be done now.
  why?: string | null;
}

export interface OrderMoreSheetProps {
  texts: Texts;
  layers: BackLayers;
  actions: readonly MoreAction[];
  onClose: () => void;
}

export function OrderMoreSheet({ texts, layers, actions, onClose }: OrderMoreSheetProps) {
  return (
    <OrderSheet layers={layers} title={texts.t('moreActions')} onClose={onClose}>
      <ul class="more-entries">
        {actions.map(({ key, run, why }) => (
          <li key={key}>
            <button type="button" disabled={!!why} onClick={run}>
              {texts.t(key)}
            </button>
            {why && <small class="entry-reason">{texts.t(why)}</small>}
          </li>
        ))}
      </ul>
      <button type="button" class="dialog-close" onClick={onClose}>
        {texts.t('close')}
      </button>
    </OrderSheet>
  );
}
