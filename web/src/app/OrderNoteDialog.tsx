// A note for the order or for the lines of a row: the text as it is, applied
// trimmed; an empty text clears the note.
import { useState } from 'preact/hooks';
import type { Texts } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import { OrderSheet } from './OrderSheet';

export interface OrderNoteDialogProps {
  texts: Texts;
  layers: BackLayers;
  title: string;
  initial: string;
  onApply: (text: string) => void;
  onClose: () => void;
}

export const NOTE_MAX = 200;

export function OrderNoteDialog({ texts, layers, title, initial, onApply, onClose }: OrderNoteDialogProps) {
  const [text, setText] = useState(initial);
  return (
    <OrderSheet layers={layers} title={title} onClose={onClose} class="note-dialog">
      <textarea
        aria-label={title}
        maxLength={NOTE_MAX}
        rows={3}
        value={text}
        onInput={(e) => setText((e.target as HTMLTextAreaElement).value)}
      />
      <div class="sheet-actions">
        <button type="button" onClick={onClose}>
          {texts.t('cancel')}
        </button>
        <button type="button" class="primary" onClick={() => onApply(text)}>
          {texts.t('save')}
        </button>
      </div>
    </OrderSheet>
  );
}
