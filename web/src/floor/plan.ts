// The room plan of one area: the tables that have a place, the hall's
// landmarks, the canvas around them, the plan turned by the area's turn, and
// the chairs drawn round a table. Plain geometry in plan pixels, from the top
// left corner; the map draws it.
import type { PlanTurn } from '../core/floor';
import type { AreaRow, TableRow } from '../store/store';

// Chairs: 5 px thick, 3 px away from the table, so a table with seats reaches
// 8 px further on every side.
export const CHAIR_THICKNESS = 5;
export const CHAIR_GAP = 3;
export const CHAIR_REACH = CHAIR_GAP + CHAIR_THICKNESS;
export const CHAIR_MIN = 4;
export const CHAIR_MAX = 22;
export const MAX_CHAIRS = 40;
// Empty space kept round the room on the canvas.
export const PLAN_MARGIN = 16;

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PlanTable extends Box {
  id: string;
  label: string;
  seats?: number;
}

export type LandmarkTurn = 0 | 90 | 180 | 270;

// Types with an icon and a label of their own; other types show their own label only.
export const LANDMARK_TERMS: Readonly<Record<string, string>> = {
  entrance: 'markEntrance',
  stairs: 'markStairs',
  kitchen_door: 'markKitchenDoor',
  bar: 'markBar',
  wc: 'markWc',
};

export interface PlanLandmark extends Box {
  type: string;
  label?: string;
  rotation: LandmarkTurn;
}

// A landmark of the hall as the device keeps it from the hub's snapshot.
export interface HallLandmark {
  id: string;
  areaId: string | null;
  kind: string | null;
  x: number;
  y: number;
  w: number;
  h: number;
  rotation: number;
  label?: string;
}

export interface FloorPlanData {
  id: string;
  name: string;
  canvas: { width: number; height: number };
  tables: PlanTable[];
  landmarks: PlanLandmark[];
}

type PlacedRow = TableRow & { posX: number; posY: number; width: number; height: number };

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

// A table takes part in the plan only with all four of its place numbers.
export function hasPlace(table: TableRow): table is PlacedRow {
  return (
    finite(table.posX) &&
    finite(table.posY) &&
    finite(table.width) &&
    finite(table.height) &&
    table.width > 0 &&
    table.height > 0
  );
}

const turnOf = (rotation: number): LandmarkTurn =>
  [0, 90, 180, 270].includes(rotation) ? (rotation as LandmarkTurn) : 0;

const quarter = (turn: number) => turn === 90 || turn === 270;

// The box a landmark covers once turned by its own rotation: a quarter turn
// swaps its width and height around its centre.
function coveredBox(m: Box & { rotation: number }): Box {
  if (!quarter(m.rotation)) return m;
  return { x: m.x + (m.w - m.h) / 2, y: m.y + (m.h - m.w) / 2, w: m.h, h: m.w };
}

// The plan of an area, or null when none of its tables has a place (the list
// is then the only view). `name` is the area's name in the interface language.
export function floorPlan(
  area: Pick<AreaRow, 'id'>,
  name: string,
  tables: readonly TableRow[],
  landmarks: readonly HallLandmark[] = [],
): FloorPlanData | null {
  const placed = tables.filter((t) => t.areaId === area.id && hasPlace(t)) as PlacedRow[];
  if (placed.length === 0) return null;
  const marks = landmarks.filter((m) => m.areaId === area.id && finite(m.x) && finite(m.y) && m.w > 0 && m.h > 0);
  const boxes: Box[] = [
    ...placed.map((t) => {
      const reach = t.seats ? CHAIR_REACH : 0;
      return { x: t.posX - reach, y: t.posY - reach, w: t.width + 2 * reach, h: t.height + 2 * reach };
    }),
    ...marks.map(coveredBox),
  ];
  const left = Math.min(...boxes.map((b) => b.x));
  const top = Math.min(...boxes.map((b) => b.y));
  const right = Math.max(...boxes.map((b) => b.x + b.w));
  const bottom = Math.max(...boxes.map((b) => b.y + b.h));
  const dx = PLAN_MARGIN - left;
  const dy = PLAN_MARGIN - top;
  return {
    id: area.id,
    name,
    canvas: { width: right - left + 2 * PLAN_MARGIN, height: bottom - top + 2 * PLAN_MARGIN },
    tables: placed.map((t) => ({
      id: t.id,
      label: t.label,
      x: t.posX + dx,
      y: t.posY + dy,
      w: t.width,
      h: t.height,
      ...(t.seats ? { seats: t.seats } : {}),
    })),
    landmarks: marks.map((m) => ({
      type: m.kind ?? '',
      ...(m.label ? { label: m.label } : {}),
      x: m.x + dx,
      y: m.y + dy,
      w: m.w,
      h: m.h,
      rotation: turnOf(m.rotation),
    })),
  };
}

// The plan turned clockwise. A point (x, y) goes at 90° to (H − y, x), at
// 180° to (W − x, H − y), at 270° to (y, W − x). Tables turn round their
// centre (width and height swap at a quarter turn); landmarks keep their size,
// move their centre and add the turn to their own. Ids do not change.
export function rotatePlan(plan: FloorPlanData, turn: PlanTurn): FloorPlanData {
  const deg = Number(turn) as LandmarkTurn;
  if (deg === 0) return plan;
  const { width: W, height: H } = plan.canvas;
  const point = (x: number, y: number): [number, number] =>
    deg === 90 ? [H - y, x] : deg === 180 ? [W - x, H - y] : [y, W - x];
  const centred = <B extends Box>(b: B, swap: boolean): B => {
    const [cx, cy] = point(b.x + b.w / 2, b.y + b.h / 2);
    const w = swap ? b.h : b.w;
    const h = swap ? b.w : b.h;
    return { ...b, x: cx - w / 2, y: cy - h / 2, w, h };
  };
  return {
    ...plan,
    canvas: quarter(deg) ? { width: H, height: W } : plan.canvas,
    tables: plan.tables.map((t) => centred(t, quarter(deg))),
    landmarks: plan.landmarks.map((m) => ({
      ...centred(m, false),
      rotation: ((m.rotation + deg) % 360) as LandmarkTurn,
    })),
  };
}

export type Side = 'top' | 'right' | 'bottom' | 'left';

export interface Chair extends Box {
  side: Side;
}

const SQUARE_SIDES: readonly Side[] = ['top', 'right', 'bottom', 'left'];

// The chairs of a table with `seats`, relative to the table's top left corner.
// A table whose longer side is under 1.25 times its shorter one is square and
// gets chairs round all four sides in turn; any other on its two long sides
// alternately. Each side is cut into equal slots; a chair is 60 % of its slot,
// 4 to 22 px long, never longer than the slot, centred in it.
export function chairLayout(table: Pick<Box, 'w' | 'h'> & { seats?: number }): Chair[] {
  const n = Math.max(0, Math.min(MAX_CHAIRS, Math.floor(table.seats ?? 0)));
  const { w, h } = table;
  const square = Math.max(w, h) < 1.25 * Math.min(w, h);
  const sides: readonly Side[] = square ? SQUARE_SIDES : w >= h ? ['top', 'bottom'] : ['left', 'right'];
  const count = (side: Side) => {
    const k = sides.indexOf(side);
    return k < 0 || k >= n ? 0 : Math.ceil((n - k) / sides.length);
  };
  const chairs: Chair[] = [];
  for (const side of sides) {
    const c = count(side);
    if (c === 0) continue;
    const along = side === 'top' || side === 'bottom' ? w : h;
    const slot = along / c;
    const length = Math.min(slot, Math.max(CHAIR_MIN, Math.min(CHAIR_MAX, slot * 0.6)));
    for (let i = 0; i < c; i++) {
      const start = i * slot + (slot - length) / 2;
      if (side === 'top') chairs.push({ side, x: start, y: -CHAIR_REACH, w: length, h: CHAIR_THICKNESS });
      else if (side === 'bottom') chairs.push({ side, x: start, y: h + CHAIR_GAP, w: length, h: CHAIR_THICKNESS });
      else if (side === 'left') chairs.push({ side, x: -CHAIR_REACH, y: start, w: CHAIR_THICKNESS, h: length });
      else chairs.push({ side, x: w + CHAIR_GAP, y: start, w: CHAIR_THICKNESS, h: length });
    }
  }
  return chairs;
}
