// Where the room plan sits in its view: the zoom and the pan (screen =
// plan × zoom + pan). Fitting the room, keeping it in view, zooming about a
// point and bringing a table into view.
import type { Box } from './plan';

export const ZOOM_MIN = 0.25;
export const ZOOM_MAX = 4;
export const ZOOM_STEP = 1.25;
export const PAN_STEP_PX = 80;
// Kept free at the bottom of the view for the floating buttons.
export const BUTTON_RESERVE_PX = 64;
// A table reached by keyboard focus is brought this far inside the view.
export const FOCUS_MARGIN_PX = 24;

export interface Size {
  width: number;
  height: number;
}

export interface Camera {
  zoom: number;
  x: number;
  y: number;
}

export const clampZoom = (zoom: number): number => Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));

// The part of the view the plan may use.
const usable = (view: Size): Size => ({ width: view.width, height: Math.max(0, view.height - BUTTON_RESERVE_PX) });

// On each axis a room smaller than the view is centred; a larger one is kept
// from leaving it (pan between view − canvas × zoom and 0).
export function keepInView(canvas: Size, view: Size, camera: Camera): Camera {
  const room = usable(view);
  const axis = (pan: number, size: number, space: number) =>
    size <= space ? (space - size) / 2 : Math.min(0, Math.max(space - size, pan));
  return {
    zoom: camera.zoom,
    x: axis(camera.x, canvas.width * camera.zoom, room.width),
    y: axis(camera.y, canvas.height * camera.zoom, room.height),
  };
}

// The whole room in view, centred.
export function fitCamera(canvas: Size, view: Size): Camera {
  const room = usable(view);
  const zoom = clampZoom(Math.min(room.width / canvas.width, room.height / canvas.height));
  return keepInView(canvas, view, { zoom, x: 0, y: 0 });
}

// The new zoom with the plan point under `at` (a point of the view) kept in
// place; the centre of the view when no point is given.
export function zoomAbout(
  canvas: Size,
  view: Size,
  camera: Camera,
  zoom: number,
  at?: { x: number; y: number },
): Camera {
  const next = clampZoom(zoom);
  const room = usable(view);
  const px = at?.x ?? room.width / 2;
  const py = at?.y ?? room.height / 2;
  const planX = (px - camera.x) / camera.zoom;
  const planY = (py - camera.y) / camera.zoom;
  return keepInView(canvas, view, { zoom: next, x: px - planX * next, y: py - planY * next });
}

export function panBy(canvas: Size, view: Size, camera: Camera, dx: number, dy: number): Camera {
  return keepInView(canvas, view, { ...camera, x: camera.x + dx, y: camera.y + dy });
}

// Moves the least needed to show `box` (plan pixels) with a margin all round.
export function bringIntoView(canvas: Size, view: Size, camera: Camera, box: Box): Camera {
  const room = usable(view);
  const axis = (pan: number, start: number, size: number, space: number) => {
    const from = start * camera.zoom + pan;
    const to = from + size * camera.zoom;
    if (from < FOCUS_MARGIN_PX) return pan + FOCUS_MARGIN_PX - from;
    if (to > space - FOCUS_MARGIN_PX) return pan - (to - (space - FOCUS_MARGIN_PX));
    return pan;
  };
  return keepInView(canvas, view, {
    zoom: camera.zoom,
    x: axis(camera.x, box.x, box.w, room.width),
    y: axis(camera.y, box.y, box.h, room.height),
  });
}
