// The choice dialog of a dish with modifier groups: groups in menu order,
// each marked required or optional (and "up to n" when several may be
// chosen); the confirm button carries the price of one portion as chosen.
import { useState } from 'preact/hooks';
import { previewPrice } from '../core/orders';
import { formatMoney } from '../core/locale';
import type { Texts } from '../i18n/texts';
import type { ModifierGroup } from '../orders/menu';
import { type Chosen, chosenModifiers, missingRequired, toggleModifier } from '../orders/modifierChoice';
import type { OrderModifier } from '../core/orders';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface OrderModifierDialogProps {
  texts: Texts;
  layers: BackLayers;
  dishName: string;
  unitPrice: number;
  taxRateBp: number;
  groups: ModifierGroup[];
  onAdd: (modifiers: OrderModifier[]) => void;
  onClose: () => void;
}

export function OrderModifierDialog(p: OrderModifierDialogProps) {
  const { texts } = p;
  const [chosen, setChosen] = useState<Chosen>({});
  const modifiers = chosenModifiers(p.groups, chosen);
  const price = previewPrice(p.unitPrice, p.taxRateBp, modifiers);
  const missing = missingRequired(p.groups, chosen);
  const mark = (g: ModifierGroup) =>
    [
      texts.t(g.required ? 'required' : 'optional'),
      ...(g.maxSelect !== 1 ? [texts.t('upTo', { n: g.maxSelect ?? g.modifiers.length })] : []),
    ].join(' · ');

  return (
    <OrderSheet layers={p.layers} title={p.dishName} onClose={p.onClose} class="modifier-dialog">
      {p.groups.map((g) => (
        <section key={g.id} class="modifier-group" data-required={g.required || undefined}>
          <h3>
            {texts.name(g.name)} <small>{mark(g)}</small>
          </h3>
          <div class="modifier-choices">
            {g.modifiers.map((m) => (
              <button
                type="button"
                key={m.id}
                aria-pressed={chosen[g.id]?.includes(m.id) ?? false}
                onClick={() => setChosen(toggleModifier(chosen, g, m.id))}
              >
                {texts.name(m.name)}
                {m.price !== 0 && <small class="money"> +{formatMoney(m.price, texts.locale)}</small>}
              </button>
            ))}
          </div>
        </section>
      ))}
      {missing && <p class="hint">{texts.t('chooseRequired')}</p>}
      <div class="sheet-actions">
        <button type="button" onClick={p.onClose}>
          {texts.t('cancel')}
        </button>
        <button type="button" class="primary" disabled={missing} onClick={() => p.onAdd(modifiers)}>
          {`${texts.t('addToCheck')} · ${formatMoney(price, texts.locale)}`}
        </button>
      </div>
    </OrderSheet>
  );
}
