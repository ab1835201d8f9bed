// A line typed by hand: name, price in so'm, quantity and VAT, added to the
// first open check as already sent. Banquet amounts not yet on the check are
// listed above the form; "Add" fills the form with one of them.
import { useState } from 'preact/hooks';
import { formatMoney, formatPercent, quantityToNumeric } from '../core/locale';
import type { BanquetPendingItem } from '../core/orders';
import type { Texts } from '../i18n/texts';
import {
  MANUAL_VAT_RATES_BP,
  type ManualLine,
  formatLineQty,
  manualName,
  priceText,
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

interface Form {
  name: string;
  price: string;
  qty: string;
  taxRateBp: number;
  customRef?: string;
}

const EMPTY: Form = { name: '', price: '', qty: '1', taxRateBp: MANUAL_VAT_RATES_BP[0] };

const formOf = (item: BanquetPendingItem): Form => ({
  name: item.name,
  price: item.unitPrice === null ? '' : priceText(item.unitPrice),
  qty: quantityToNumeric(Math.round(item.qty * 1_000)),
  taxRateBp: MANUAL_VAT_RATES_BP.includes(item.taxRateBp) ? item.taxRateBp : MANUAL_VAT_RATES_BP[0],
  customRef: item.ref,
});

export function OrderManualLineDialog({ texts, layers, pending, onAdd, onClose }: OrderManualLineDialogProps) {
  const [form, setForm] = useState<Form>(EMPTY);
  const name = manualName(form.name);
  const unitPrice = priceTiyin(form.price);
  const qty = quantityOf(form.qty);
  const ready = name !== null && unitPrice !== null && qty !== null;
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
                <button type="button" aria-pressed={form.customRef === item.ref} onClick={() => setForm(formOf(item))}>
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
        {problem(form.name, name !== null, 'manualNameInvalid')}
      </label>
      <label class="field">
        {texts.t('manualLinePrice')}
        <input inputMode="decimal" value={form.price} onInput={field('price')} />
        {problem(form.price, unitPrice !== null, 'manualPriceInvalid')}
      </label>
      <label class="field">
        {texts.t('lineQuantity')}
        <input inputMode="decimal" value={form.qty} onInput={field('qty')} />
        {problem(form.qty, qty !== null, 'manualQtyInvalid')}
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
        <button
          type="button"
          class="primary"
          disabled={!ready}
          onClick={() =>
            ready &&
            onAdd({
              name,
              unitPrice,
              qty,
              taxRateBp: form.taxRateBp,
              ...(form.customRef ? { customRef: form.customRef } : {}),
            })
          }
        >
          {texts.t('addToCheck')}
        </button>
      </div>
    </OrderSheet>
  );
}
