// The amount keypad: digits, "000" and back-space; the rule of what each key
// does lives in the core.
import { Delete } from 'lucide-preact';
import type { Texts } from '../i18n/texts';
import { AMOUNT_KEYS, type AmountKey } from '../payment/amountKeys';

export function PaymentKeypad({
  texts,
  disabled,
  onKey,
}: {
  texts: Texts;
  disabled?: boolean;
  onKey: (key: AmountKey) => void;
}) {
  return (
    <div class="pay-keypad" role="group">
      {AMOUNT_KEYS.map((key) => (
        <button
          type="button"
          key={key}
          data-key={key}
          disabled={disabled}
          aria-label={key === 'back' ? texts.t('back') : key}
          onClick={() => onKey(key)}
        >
          {key === 'back' ? <Delete size={24} aria-hidden="true" /> : key}
        </button>
      ))}
    </div>
  );
}
