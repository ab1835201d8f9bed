// A dialog of the order screen: one back layer while open (the system back
// closes it), a title, its content, and a close by tapping outside.
import type { ComponentChildren } from 'preact';
import { useLayoutEffect } from 'preact/hooks';
import type { BackLayers } from '../shell/backLayers';

export interface OrderSheetProps {
  layers: BackLayers;
  title: string;
  onClose: () => void;
  class?: string;
  children: ComponentChildren;
}

export function OrderSheet({ layers, title, onClose, children, class: extra }: OrderSheetProps) {
  // Opened in the same turn as a layer closed on the way here (the history's
  // own step back comes after it), never after that step back has begun.
  useLayoutEffect(() => {
    const layer = { close: () => (onClose(), true) };
    layers.open(layer);
    return () => layers.closed(layer);
  }, []);
  return (
    <div class="dialog-backdrop" onClick={onClose}>
      <div
        class={`dialog order-sheet ${extra ?? ''}`}
        role="dialog"
        aria-label={title}
        onClick={(e) => e.stopPropagation()}
      >
        <h2 class="dialog-title">{title}</h2>
        {children}
      </div>
    </div>
  );
}
