// One back layer while `open` holds: the system back calls `onBack`, and the
// layer's history entry goes when the component closes it or unmounts.
import { useLayoutEffect, useRef } from 'preact/hooks';
import type { BackLayers } from './backLayers';

export function useBackLayer(layers: BackLayers, open: boolean, onBack: () => void): void {
  const latest = useRef(onBack);
  latest.current = onBack;
  useLayoutEffect(() => {
    if (!open) return;
    const layer = { close: () => (latest.current(), true) };
    layers.open(layer);
    return () => layers.closed(layer);
  }, [layers, open]);
}
