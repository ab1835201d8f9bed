// The room plan of one area: tables at their places with their chairs, the
// hall's landmarks, zoom (buttons, +/− keys, two fingers), pan (drag, arrow
// keys), "Fit the room" and "Rotate the map". Text stays upright and its size
// fixed: what a table says follows its size on screen.
import type { JSX } from 'preact';
import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { PlanTurn, TableView } from '../core/floor';
import {
  type Camera,
  PAN_STEP_PX,
  type Size,
  ZOOM_STEP,
  bringIntoView,
  fitCamera,
  keepInView,
  panBy,
  zoomAbout,
} from '../floor/camera';
import { type FloorPlanData, LANDMARK_TERMS, type PlanTable, chairLayout, rotatePlan } from '../floor/plan';
import { planTableText, textTier } from '../floor/planText';
import type { Texts } from '../i18n/texts';
import type { Press } from './usePress';
import { LandmarkIcon, PlanIcon } from './FloorIcons';

export interface FloorPlanMapProps {
  texts: Texts;
  plan: FloorPlanData;
  turn: PlanTurn;
  onTurn: (turn: PlanTurn) => void;
  states: Readonly<Record<string, TableView>>;
  nameOf: (employeeId: string) => string;
  press: Press;
  // Valid targets of the current pick mode.
  candidates?: ReadonlySet<string>;
}

const NEXT_TURN: Record<PlanTurn, PlanTurn> = { '0': '90', '90': '180', '180': '270', '270': '0' };
// Design pixels a landmark needs across to carry its words beside its icon.
const LANDMARK_LABEL_MIN = 64;

interface Gesture {
  pointers: Map<number, { x: number; y: number }>;
  // One pointer on the floor (not on a table): a drag from here.
  drag?: { x: number; y: number; camera: Camera };
  // Two fingers: the zoom follows their distance about their midpoint.
  pinch?: { distance: number; zoom: number };
}

const distance = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y);
const midpoint = (a: { x: number; y: number }, b: { x: number; y: number }) => ({
  x: (a.x + b.x) / 2,
  y: (a.y + b.y) / 2,
});

export function FloorPlanMap({ texts, plan, turn, onTurn, states, nameOf, press, candidates }: FloorPlanMapProps) {
  const shown = useMemo(() => rotatePlan(plan, turn), [plan, turn]);
  const viewRef = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<Size | null>(null);
  // Layout pixels per design pixel: the text tiers count the size a table has
  // where the waiter looks, whatever the screen scale.
  const probeRef = useRef<HTMLSpanElement>(null);
  const [perDesignPx, setPerDesignPx] = useState(1);
  const [camera, setCamera] = useState<Camera | null>(null);
  const gesture = useRef<Gesture>({ pointers: new Map() });

  // The view's size in layout pixels, followed while it changes.
  useLayoutEffect(() => {
    const el = viewRef.current;
    if (!el) return;
    const measure = () => {
      setView({ width: el.clientWidth, height: el.clientHeight });
      setPerDesignPx((probeRef.current?.offsetWidth ?? 100) / 100 || 1);
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // The whole room on first show, for another area and after a turn; a room
  // still as fitted follows the view's size (a notice came or went), one the
  // waiter zoomed or moved stays where it is, within bounds.
  const fitted = useRef<{ key: string; camera: Camera } | null>(null);
  const key = `${plan.id}/${turn}`;
  const fitRoom = (v: Size) => {
    const fit = fitCamera(shown.canvas, v);
    fitted.current = { key, camera: fit };
    setCamera(fit);
  };
  useLayoutEffect(() => {
    if (!view || view.width === 0) return;
    const untouched = fitted.current?.key === key && fitted.current.camera === camera;
    if (fitted.current?.key !== key || untouched || !camera) fitRoom(view);
    else setCamera(keepInView(shown.canvas, view, camera));
  }, [key, shown, view]);

  const cam = camera;
  const change = (next: (c: Camera, v: Size) => Camera) => {
    if (cam && view) setCamera(next(cam, view));
  };
  const zoomBy = (factor: number, at?: { x: number; y: number }) =>
    change((c, v) => zoomAbout(shown.canvas, v, c, c.zoom * factor, at));

  // A point of an event in the view's layout pixels (the page may be zoomed as a whole).
  const local = (e: PointerEvent) => {
    const el = viewRef.current!;
    const rect = el.getBoundingClientRect();
    const scale = rect.width > 0 ? el.clientWidth / rect.width : 1;
    return { x: (e.clientX - rect.left) * scale, y: (e.clientY - rect.top) * scale };
  };

  const onPointerDown = (e: JSX.TargetedPointerEvent<HTMLDivElement>) => {
    const g = gesture.current;
    const at = local(e);
    // A mouse has one pointer: a release outside the map must not leave it behind.
    if (e.pointerType === 'mouse') g.pointers.clear();
    g.pointers.set(e.pointerId, at);
    const onTable = (e.target as Element).closest('.plan-table') !== null;
    if (g.pointers.size === 2 && cam) {
      const [a, b] = [...g.pointers.values()];
      g.pinch = { distance: distance(a, b) || 1, zoom: cam.zoom };
      g.drag = undefined;
      press.cancel();
    } else if (g.pointers.size === 1 && !onTable && e.button === 0 && cam) {
      g.drag = { ...at, camera: cam };
      viewRef.current?.setPointerCapture(e.pointerId);
    }
  };

  const onPointerMove = (e: JSX.TargetedPointerEvent<HTMLDivElement>) => {
    const g = gesture.current;
    if (!g.pointers.has(e.pointerId) || !view) return;
    const at = local(e);
    g.pointers.set(e.pointerId, at);
    if (g.pinch && g.pointers.size === 2 && cam) {
      const [a, b] = [...g.pointers.values()];
      const zoom = (g.pinch.zoom * distance(a, b)) / g.pinch.distance;
      setCamera(zoomAbout(shown.canvas, view, cam, zoom, midpoint(a, b)));
    } else if (g.drag) {
      const start = g.drag;
      setCamera(panBy(shown.canvas, view, start.camera, at.x - start.x, at.y - start.y));
    }
  };

  const onPointerEnd = (e: JSX.TargetedPointerEvent<HTMLDivElement>) => {
    const g = gesture.current;
    g.pointers.delete(e.pointerId);
    if (g.pointers.size < 2) g.pinch = undefined;
    if (g.pointers.size === 0) g.drag = undefined;
  };

  const onKeyDown = (e: JSX.TargetedKeyboardEvent<HTMLDivElement>) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const pan: Record<string, [number, number]> = {
      ArrowLeft: [PAN_STEP_PX, 0],
      ArrowRight: [-PAN_STEP_PX, 0],
      ArrowUp: [0, PAN_STEP_PX],
      ArrowDown: [0, -PAN_STEP_PX],
    };
    if (e.key === '+' || e.key === '=') zoomBy(ZOOM_STEP);
    else if (e.key === '-' || e.key === '−') zoomBy(1 / ZOOM_STEP);
    else if (pan[e.key]) change((c, v) => panBy(shown.canvas, v, c, ...pan[e.key]));
    else return;
    e.preventDefault();
  };

  // A table reached by the keyboard comes into view.
  const focusTable = (t: PlanTable) => change((c, v) => bringIntoView(shown.canvas, v, c, t));

  return (
    <div class="plan" data-testid="plan" data-turn={turn}>
      <span ref={probeRef} class="plan-probe" aria-hidden="true" />
      <div
        ref={viewRef}
        class="plan-view"
        role="group"
        aria-label={plan.name}
        tabIndex={0}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerEnd}
        onPointerCancel={onPointerEnd}
        onKeyDown={onKeyDown}
      >
        {cam && (
          <div
            class="plan-canvas"
            style={{
              width: `${shown.canvas.width * cam.zoom}px`,
              height: `${shown.canvas.height * cam.zoom}px`,
              transform: `translate(${cam.x}px, ${cam.y}px)`,
            }}
          >
            {shown.landmarks.map((m, i) => {
              const term = LANDMARK_TERMS[m.type];
              const label = m.label ?? (term ? texts.t(term) : '');
              const quarter = m.rotation === 90 || m.rotation === 270;
              // A mark too small for its words shows its icon, and says them when asked.
              const roomy = ((quarter ? m.h : m.w) * cam.zoom) / perDesignPx >= LANDMARK_LABEL_MIN;
              return (
                <div
                  key={i}
                  class="plan-mark"
                  data-type={m.type}
                  title={label || undefined}
                  style={{
                    left: `${m.x * cam.zoom}px`,
                    top: `${m.y * cam.zoom}px`,
                    width: `${m.w * cam.zoom}px`,
                    height: `${m.h * cam.zoom}px`,
                    transform: `rotate(${m.rotation}deg)`,
                  }}
                >
                  {/* The content turns back so words stay upright. */}
                  <span
                    class="plan-mark-content"
                    style={{
                      transform: `rotate(${-m.rotation}deg)`,
                      ...(quarter ? { width: `${m.h * cam.zoom}px`, height: `${m.w * cam.zoom}px` } : {}),
                    }}
                  >
                    {term && <LandmarkIcon type={m.type} />}
                    {label && (roomy || !term) && <span class="plan-mark-label">{label}</span>}
                  </span>
                </div>
              );
            })}
            {shown.tables.map((t) => {
              const v = states[t.id];
              if (!v) return null;
              return (
                <PlanTableTile
                  key={t.id}
                  table={t}
                  view={v}
                  zoom={cam.zoom}
                  perDesignPx={perDesignPx}
                  texts={texts}
                  nameOf={nameOf}
                  press={press}
                  candidate={candidates?.has(t.id)}
                  onFocus={() => focusTable(t)}
                />
              );
            })}
          </div>
        )}
      </div>
      <div class="plan-controls">
        <div class="plan-zoom" role="group">
          <button
            type="button"
            class="quiet"
            aria-label={texts.t('zoomOut')}
            title={texts.t('zoomOut')}
            onClick={() => zoomBy(1 / ZOOM_STEP)}
          >
            <PlanIcon name="zoomOut" />
          </button>
          <span class="plan-zoom-level num" data-testid="zoom-level" aria-live="polite">
            {cam ? texts.t('zoomPercent', { n: Math.round(cam.zoom * 100) }) : ''}
          </span>
          <button
            type="button"
            class="quiet"
            aria-label={texts.t('zoomIn')}
            title={texts.t('zoomIn')}
            onClick={() => zoomBy(ZOOM_STEP)}
          >
            <PlanIcon name="zoomIn" />
          </button>
        </div>
        <button type="button" onClick={() => view && fitRoom(view)}>
          <PlanIcon name="fit" />
          {texts.t('fitPlan')}
        </button>
        <button type="button" onClick={() => onTurn(NEXT_TURN[turn])}>
          <PlanIcon name="rotate" />
          {texts.t('rotatePlan')}
        </button>
      </div>
    </div>
  );
}

interface TileProps {
  table: PlanTable;
  view: TableView;
  zoom: number;
  perDesignPx: number;
  texts: Texts;
  nameOf: (employeeId: string) => string;
  press: Press;
  candidate?: boolean;
  onFocus: () => void;
}

function PlanTableTile({ table: t, view, zoom, perDesignPx, texts, nameOf, press, candidate, onFocus }: TileProps) {
  const w = t.w * zoom;
  const h = t.h * zoom;
  const tier = textTier(w / perDesignPx, h / perDesignPx);
  const text = planTableText(view, tier, texts, nameOf);
  const chairs = t.seats ? chairLayout(t) : [];
  const joined = view.group.length > 1;
  return (
    <>
      {chairs.length > 0 && (
        <span
          class="plan-chairs"
          data-state={view.state}
          aria-hidden="true"
          style={{ left: `${t.x * zoom}px`, top: `${t.y * zoom}px` }}
        >
          {chairs.map((c, i) => (
            <span
              key={i}
              style={{
                left: `${c.x * zoom}px`,
                top: `${c.y * zoom}px`,
                width: `${c.w * zoom}px`,
                height: `${c.h * zoom}px`,
              }}
            />
          ))}
        </span>
      )}
      <button
        type="button"
        class="table plan-table"
        data-state={view.state}
        data-tier={tier}
        data-damaged={view.damaged !== undefined || undefined}
        data-joined={joined || undefined}
        data-candidate={candidate || undefined}
        aria-label={text.accessible}
        style={{ left: `${t.x * zoom}px`, top: `${t.y * zoom}px`, width: `${w}px`, height: `${h}px` }}
        onFocus={(e) => e.currentTarget.matches(':focus-visible') && onFocus()}
        {...press.on(t.id)}
      >
        {text.badge && (
          <span class="plan-badge num" data-alert={text.badge.alert || undefined}>
            {text.badge.text}
          </span>
        )}
        <span class="table-label">{t.label}</span>
        {text.server && <span class="plan-line plan-server">{text.server}</span>}
        {text.status && <span class="plan-line plan-status">{text.status}</span>}
        {text.damaged && <span class="plan-line plan-damaged">{text.damaged}</span>}
        {text.amount && <span class="plan-line plan-amount num">{text.amount}</span>}
        {joined && <PlanIcon name="joined" class="plan-joined" />}
      </button>
    </>
  );
}
