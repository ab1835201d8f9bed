// A typed reason (an amount discount, a gift): 3 to 200 characters, with the
// rule written under the field.
import type { Texts } from '../i18n/texts';
import { REASON_MAX } from '../orders/orderSteps';

export interface OrderReasonFieldProps {
  texts: Texts;
  value: string;
  onInput: (value: string) => void;
}

export function OrderReasonField({ texts, value, onInput }: OrderReasonFieldProps) {
  return (
    <label class="field">
      {texts.t('reason')}
      <input
        type="text"
        maxLength={REASON_MAX}
        value={value}
        onInput={(e) => onInput((e.target as HTMLInputElement).value)}
      />
      <small class="hint">{texts.t('reasonLengthHint')}</small>
    </label>
  );
}
