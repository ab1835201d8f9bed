// Takeaway from the floor: a new order for a customer's name, and the open
// takeaways, the customer waiting longest first.
import { useState } from 'preact/hooks';
import type { TakeawayEntry } from '../core/courses';
import { formatMoney } from '../core/locale';
import type { Texts } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface TakeawaySheetProps {
  texts: Texts;
  layers: BackLayers;
  open: TakeawayEntry[];
  // "#" and the full order number of an entry, or the plain word without a number.
  numberOf: (entry: TakeawayEntry) => string;
  onNew: (name: string) => void;
  onOpen: (orderId: string) => void;
  onClose: () => void;
}

export const TAKEAWAY_NAME_MAX = 120;

export function TakeawaySheet({ texts, layers, open, numberOf, onNew, onOpen, onClose }: TakeawaySheetProps) {
  const [name, setName] = useState('');
  return (
    <OrderSheet layers={layers} title={texts.t('takeawayNew')} onClose={onClose} class="takeaway-sheet">
      <label class="field">
        <span>{texts.t('takeawayName')}</span>
        <input
          type="text"
          maxLength={TAKEAWAY_NAME_MAX}
          value={name}
          onInput={(e) => setName((e.target as HTMLInputElement).value)}
        />
        <small class="hint">{texts.t('takeawayHint')}</small>
      </label>
      <div class="sheet-actions">
        <button type="button" onClick={onClose}>
          {texts.t('cancel')}
        </button>
        <button type="button" class="primary" onClick={() => onNew(name)}>
          {texts.t('takeawayOpen')}
        </button>
      </div>
      {open.length > 0 && (
        <section>
          <h3>{texts.t('takeawayOpenList', { n: open.length })}</h3>
          <ul class="more-entries takeaway-list">
            {open.map((entry) => (
              <li key={entry.orderId}>
                <button type="button" onClick={() => onOpen(entry.orderId)}>
                  <span>{[numberOf(entry), entry.label].filter(Boolean).join(' · ')}</span>
                  <span class="money">{formatMoney(entry.grandTotal, texts.locale)}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
    </OrderSheet>
  );
}
