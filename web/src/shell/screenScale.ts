// The interface zoom. Inside the host the web view zooms itself; elsewhere (or
// when that fails) a CSS zoom on the root, published for viewport-height rules.
export interface ZoomTarget {
  setZoom?: (factor: number) => boolean;
}

export function applyScreenScale(root: HTMLElement, percent: number, host: ZoomTarget = {}): void {
  const factor = percent / 100;
  let hostZoomed: boolean;
  try {
    hostZoomed = host.setZoom?.(factor) === true;
  } catch {
    hostZoomed = false;
  }
  if (hostZoomed || percent === 100) {
    root.style.removeProperty('zoom');
    root.style.removeProperty('--bk-zoom');
    root.removeAttribute('data-bk-zoom');
    return;
  }
  root.style.setProperty('zoom', String(factor));
  root.style.setProperty('--bk-zoom', String(factor));
  root.setAttribute('data-bk-zoom', String(percent));
}
