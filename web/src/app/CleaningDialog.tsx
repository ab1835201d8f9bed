// A dirty table: "Needs cleaning", and for a person whose role may mark it
// clean the button that does; for anyone else only Close and why.
import type { Texts } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface CleaningDialogProps {
  texts: Texts;
  layers: BackLayers;
  tableLabel: string;
  // The person's role may mark tables clean (always offered without a hub).
  allowed: boolean;
  onCleaned: () => void;
  onClose: () => void;
}

export function CleaningDialog({ texts, layers, tableLabel, allowed, onCleaned, onClose }: CleaningDialogProps) {
  return (
    <OrderSheet
      layers={layers}
      title={`${texts.t('table')} ${tableLabel} · ${texts.t('needsCleaning')}`}
      onClose={onClose}
      class="cleaning"
    >
      <p>{texts.t(allowed ? 'cleaningBody' : 'cleaningNotAllowed')}</p>
      <div class="floor-dialog-actions">
        {allowed && (
          <button type="button" class="primary" onClick={onCleaned}>
            {texts.t('markCleaned')}
          </button>
        )}
        <button type="button" onClick={onClose}>
          {texts.t('close')}
        </button>
      </div>
    </OrderSheet>
  );
}
