// The interface zoom. Inside the host the web view zooms itself; elsewhere (or
// when that fails) a CSS zoom on the root, published for viewport-height rules.
import { hostBridge } from '../host/bridge';
import { COMMANDS } from '../host/commands';

export interface ZoomTarget {
  // The web view's own zoom, in per cent; rejects when the view cannot zoom.
  setZoom?: (percent: number) => Promise<unknown>;
}

// The host's web view, when the page runs inside it.
export function viewZoom(bridge = hostBridge()): ZoomTarget {
  return bridge ? { setZoom: (percent) => bridge.invoke(COMMANDS.windowZoom, { percent }) } : {};
}

// The scale asked for last: a late failure of an earlier request changes nothing.
let latest = 0;

export function applyScreenScale(root: HTMLElement, percent: number, host: ZoomTarget = viewZoom()): void {
  const request = ++latest;
  if (!host.setZoom) return cssZoom(root, percent);
  // The two zooms never stack: the CSS one goes before the view's is asked.
  cssZoom(root, 100);
  host.setZoom(percent).catch(() => {
    if (request === latest) cssZoom(root, percent);
  });
}

function cssZoom(root: HTMLElement, percent: number): void {
  if (percent === 100) {
    root.style.removeProperty('zoom');
    root.style.removeProperty('--bk-zoom');
    root.removeAttribute('data-bk-zoom');
    return;
  }
  const factor = percent / 100;
  root.style.setProperty('zoom', String(factor));
  root.style.setProperty('--bk-zoom', String(factor));
  root.setAttribute('data-bk-zoom', String(percent));
}
