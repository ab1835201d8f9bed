// A line typed by hand on the check (a service, a banquet amount): what the
// form accepts and the step that adds it. The line counts as sent at once and
// never goes to the kitchen.
import { type EventContext, customLineAddedEvent, customLineAddedPayload } from '../core/events';
import { formatQuantity, type Locale, quantityToNumeric } from '../core/locale';
import type { Tiyin } from '../core/money';
import { type BanquetPendingItem, type OrderState, addCustomLine, openCheckId } from '../core/orders';
import type { OrderStep } from './openOrders';

export const NAME_MAX = 120;
// The VAT rates offered, the first by default.
export const MANUAL_VAT_RATES_BP: readonly number[] = [1_200, 0];

// The trimmed name, when it has 1 to 120 characters.
export function manualName(text: string): string | null {
  const name = text.trim();
  const n = [...name].length;
  return n >= 1 && n <= NAME_MAX ? name : null;
}

// A price typed in so'm as the keypad takes money: at most 12 whole digits
// (spaces between groups allowed), optionally tiyin after a comma or point.
// Answers tiyin above 0, else null.
export function priceTiyin(text: string): Tiyin | null {
  const m = /^(\d{1,12})(?:[.,](\d{1,2}))?$/.exec(text.replace(/[\s\u00A0]/g, ''));
  if (!m) return null;
  const tiyin = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return tiyin > 0 ? tiyin : null;
}

// The price a form starts with: so'm, with tiyin only when there are any.
export function priceText(tiyin: Tiyin): string {
  const som = Math.trunc(tiyin / 100);
  const rest = tiyin % 100;
  return rest === 0 ? String(som) : `${som},${String(rest).padStart(2, '0')}`;
}

// A quantity typed as "1", "2,5" or "0.125": 1 to 6 whole digits and up to 3
// decimals after a comma or point, above 0. Answers the number the line
// carries (thousandths exact), else null.
export function quantityOf(text: string): number | null {
  const m = /^(\d{1,6})(?:[.,](\d{1,3}))?$/.exec(text.trim());
  if (!m) return null;
  const thousandths = Number(m[1]) * 1_000 + Number((m[2] ?? '').padEnd(3, '0'));
  return thousandths > 0 ? thousandths / 1_000 : null;
}

// A quantity as the check shows it: whole portions as they are, a part with
// up to three decimals ("2,5").
export const formatLineQty = (qty: number, locale: Locale): string => formatQuantity(Math.round(qty * 1_000), locale);

export interface ManualLine {
  name: string;
  unitPrice: Tiyin;
  qty: number;
  taxRateBp: number;
  // The banquet amount the line settles.
  customRef?: string;
}

// The form as typed.
export interface ManualLineForm {
  name: string;
  price: string;
  qty: string;
  taxRateBp: number;
  customRef?: string;
}

export const EMPTY_FORM: ManualLineForm = { name: '', price: '', qty: '1', taxRateBp: MANUAL_VAT_RATES_BP[0] };

// The form filled with a banquet amount (its price left to type when it has none).
export const banquetForm = (item: BanquetPendingItem): ManualLineForm => ({
  name: item.name,
  price: item.unitPrice === null ? '' : priceText(item.unitPrice),
  qty: quantityToNumeric(Math.round(item.qty * 1_000)),
  taxRateBp: MANUAL_VAT_RATES_BP.includes(item.taxRateBp) ? item.taxRateBp : MANUAL_VAT_RATES_BP[0],
  ...(item.ref ? { customRef: item.ref } : {}),
});

// The line the form makes, or null while any field breaks its rule.
export function lineOfForm(form: ManualLineForm): ManualLine | null {
  const name = manualName(form.name);
  const unitPrice = priceTiyin(form.price);
  const qty = quantityOf(form.qty);
  if (name === null || unitPrice === null || qty === null) return null;
  return { name, unitPrice, qty, taxRateBp: form.taxRateBp, ...(form.customRef ? { customRef: form.customRef } : {}) };
}

// order.custom_line_added on the first open check; none open: nothing.
export function manualLineStep(
  state: OrderState,
  input: ManualLine,
  lineId: string,
  context: EventContext,
): OrderStep | null {
  const checkId = openCheckId(state);
  if (checkId === null) return null;
  const { state: next, line } = addCustomLine(state, {
    lineId,
    name: input.name,
    qty: input.qty,
    unitPrice: input.unitPrice,
    taxRateBp: input.taxRateBp,
    checkId,
    ...(input.customRef ? { customRef: input.customRef } : {}),
  });
  if (!line) return null;
  return { state: next, events: [customLineAddedEvent(state.orderId, customLineAddedPayload(line), context)] };
}
