// The guest-count sheet of a free table: one button per count up to twelve,
// and for a larger table a counter from 13 up to its seats with "Open".
import { useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import { guestChoices, stepGuests } from '../orders/guestCount';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface GuestCountDialogProps {
  texts: Texts;
  layers: BackLayers;
  tableLabel: string;
  maximum: number;
  onChoose: (guests: number) => void;
  onClose: () => void;
}

export function GuestCountDialog({ texts, layers, tableLabel, maximum, onChoose, onClose }: GuestCountDialogProps) {
  const { buttons, stepper } = guestChoices(maximum);
  const [more, setMore] = useState(stepper?.min ?? 0);
  const title = `${texts.t('table')} ${tableLabel} · ${texts.t('guestsTitle')}`;

  return (
    <OrderSheet layers={layers} title={title} onClose={onClose} class="guest-count">
      <div class="guest-buttons">
        {buttons.map((n) => (
          <button type="button" key={n} data-guests={n} onClick={() => onChoose(n)}>
            {n}
          </button>
        ))}
      </div>
      {stepper && (
        <div class="guest-stepper">
          <button type="button" aria-label="−" onClick={() => setMore(stepGuests(stepper, more, -1))}>
            −
          </button>
          <output data-testid="guest-stepper">{more}</output>
          <button type="button" aria-label="+" onClick={() => setMore(stepGuests(stepper, more, 1))}>
            +
          </button>
          <button type="button" class="primary" onClick={() => onChoose(more)}>
            {`${texts.t('openStep')} · ${texts.t('guestCount', { n: more })}`}
          </button>
        </div>
      )}
      <button type="button" class="dialog-close" onClick={onClose}>
        {texts.t('cancel')}
      </button>
    </OrderSheet>
  );
}
