// A line typed by hand: name, price in so'm, quantity and VAT, added to the
// first open check as already sent. Banquet amounts not yet on the check are
// listed above the form; "Add" fills the form with one of them.
import { useState } from 'preact/hooks';
import { formatMoney, formatPercent } from '../core/locale';
import type { BanquetPendingItem } from '../core/orders';
import type { Texts } from '../i18n/texts';
import {
  EMPTY_FORM,
  MANUAL_VAT_RATES_BP,
  type ManualLine,
  type ManualLineForm,
  banquetForm,
  formatLineQty,
  lineOfForm,
  manualName,
  priceTiyin,
  quantityOf,
} from '../orders/manualLine';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface OrderManualLineDialogProps {
  texts: Texts;
  layers: BackLayers;
  pending: readonly BanquetPendingItem[];
  onAdd: (line: ManualLine) => void;
  onClose: () => void;
}

export function OrderManualLineDialog({ texts, layers, pending, onAdd, onClose }: OrderManualLineDialogProps) {
  const [form, setForm] = useState<ManualLineForm>(EMPTY_FORM);
  const line = lineOfForm(form);
  const field = (key: 'name' | 'price' | 'qty') => (e: Event) =>
    setForm({ ...form, [key]: (e.target as HTMLInputElement).value });
  // A rule's message, once something was typed that breaks it.
  const problem = (typed: string, ok: boolean, key: string) =>
    typed.trim() !== '' && !ok && <small class="field-error">{texts.t(key)}</small>;

  return (
    <OrderSheet layers={layers} title={texts.t('manualLine')} onClose={onClose} class="manual-line-dialog">
      {pending.length > 0 && (
        <section class="banquet-pending" aria-label={texts.t('banquetPending')}>
          <h3>{texts.t('banquetPending')}</h3>
          <ul>
            {pending.map((item) => (
              <li key={item.ref} data-ref={item.ref}>
                <span>{`${item.name} × ${formatLineQty(item.qty, texts.locale)}`}</span>
                <span class="money">
                  {item.unitPrice === null
                    ? texts.t('banquetPendingEnterPrice')
                    : formatMoney(item.unitPrice, texts.locale)}
                </span>
                <button
                  type="button"
                  aria-pressed={form.customRef === item.ref}
                  onClick={() => setForm(banquetForm(item))}
                >
                  {texts.t('banquetAdd')}
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
      <label class="field">
        {texts.t('manualLineName')}
        <input value={form.name} onInput={field('name')} />
        {problem(form.name, manualName(form.name) !== null, 'manualNameInvalid')}
      </label>
      <label class="field">
        {texts.t('manualLinePrice')}
        <input inputMode="decimal" value={form.price} onInput={field('price')} />
        {problem(form.price, priceTiyin(form.price) !== null, 'manualPriceInvalid')}
      </label>
      <label class="field">
        {texts.t('lineQuantity')}
        <input inputMode="decimal" value={form.qty} onInput={field('qty')} />
        {problem(form.qty, quantityOf(form.qty) !== null, 'manualQtyInvalid')}
      </label>
      <div class="segmented" role="radiogroup">
        {MANUAL_VAT_RATES_BP.map((bp) => (
          <button
            type="button"
            key={bp}
            role="radio"
            aria-checked={form.taxRateBp === bp}
            onClick={() => setForm({ ...form, taxRateBp: bp })}
          >
            {texts.t('vatRate', { rate: formatPercent(bp, texts.locale) })}
          </button>
        ))}
      </div>
      <p class="hint">{texts.t('manualLineSent')}</p>
      <div class="sheet-actions">
        <button type="button" onClick={onClose}>
          {texts.t('cancel')}
        </button>
        <button type="button" class="primary" disabled={line === null} onClick={() => line && onAdd(line)}>
          {texts.t('addToCheck')}
        </button>
      </div>
    </OrderSheet>
  );
}
