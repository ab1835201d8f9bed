// Another employee's card tapped while the signed-in person is busy: ask
// before the screen changes hands (the open check stays with its owner).
import type { Texts } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface CardSwitchDialogProps {
  texts: Texts;
  layers: BackLayers;
  name: string;
  onAnswer: (switchNow: boolean) => void;
}

export function CardSwitchDialog({ texts, layers, name, onAnswer }: CardSwitchDialogProps) {
  return (
    <OrderSheet layers={layers} title={texts.t('cardSwitchTitle')} onClose={() => onAnswer(false)} class="card-switch">
      <p class="card-switch-name" data-testid="card-switch-name">
        {name}
      </p>
      <p>{texts.t('cardSwitchBody')}</p>
      <button type="button" class="primary" onClick={() => onAnswer(true)}>
        {texts.t('cardSwitch')}
      </button>
      <button type="button" class="dialog-close" onClick={() => onAnswer(false)}>
        {texts.t('cancel')}
      </button>
    </OrderSheet>
  );
}
