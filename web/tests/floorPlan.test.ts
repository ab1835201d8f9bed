import { describe, expect, it } from 'vitest';
import type { PlanTurn } from '../src/core/floor';
import {
  BUTTON_RESERVE_PX,
  FOCUS_MARGIN_PX,
  ZOOM_MAX,
  ZOOM_MIN,
  bringIntoView,
  fitCamera,
  keepInView,
  panBy,
  zoomAbout,
} from '../src/floor/camera';
import {
  CHAIR_GAP,
  CHAIR_MAX,
  CHAIR_MIN,
  CHAIR_REACH,
  CHAIR_THICKNESS,
  type FloorPlanData,
  type HallLandmark,
  PLAN_MARGIN,
  chairLayout,
  floorPlan,
  rotatePlan,
} from '../src/floor/plan';
import type { TableRow } from '../src/store/store';

const AREA = { id: 'hall' };

const row = (id: string, place: Partial<TableRow>, areaId = 'hall'): TableRow => ({
  id,
  label: id,
  areaId,
  joinable: true,
  ...place,
});

const landmark = (kind: string, x: number, y: number, w: number, h: number, rotation = 0): HallLandmark => ({
  id: kind,
  areaId: 'hall',
  kind,
  x,
  y,
  w,
  h,
  rotation,
});

describe('the plan of an area', () => {
  it.each<
    [string, TableRow[], HallLandmark[], { width: number; height: number } | null, Record<string, [number, number]>]
  >([
    ['no coordinates at all: no plan (the list only, no switch)', [row('1', {}), row('2', { seats: 4 })], [], null, {}],
    [
      'only tables with all four numbers take part',
      [
        row('1', { posX: 100, posY: 50, width: 80, height: 60 }),
        row('2', { posX: 300, posY: 50 }),
        row('3', { posX: 10, posY: 10, width: 40 }),
      ],
      [],
      { width: 80 + 2 * PLAN_MARGIN, height: 60 + 2 * PLAN_MARGIN },
      { '1': [PLAN_MARGIN, PLAN_MARGIN] },
    ],
    [
      'empty space above and left of the first table is not drawn',
      [
        row('1', { posX: 500, posY: 400, width: 100, height: 100 }),
        row('2', { posX: 700, posY: 400, width: 100, height: 100 }),
      ],
      [],
      { width: 300 + 2 * PLAN_MARGIN, height: 100 + 2 * PLAN_MARGIN },
      { '1': [PLAN_MARGIN, PLAN_MARGIN], '2': [200 + PLAN_MARGIN, PLAN_MARGIN] },
    ],
    [
      'a table with seats reaches 8 px further for its chairs',
      [row('1', { posX: 0, posY: 0, width: 100, height: 50, seats: 4 })],
      [],
      { width: 100 + 2 * CHAIR_REACH + 2 * PLAN_MARGIN, height: 50 + 2 * CHAIR_REACH + 2 * PLAN_MARGIN },
      { '1': [CHAIR_REACH + PLAN_MARGIN, CHAIR_REACH + PLAN_MARGIN] },
    ],
    [
      'tables of other areas stay out',
      [
        row('1', { posX: 0, posY: 0, width: 50, height: 50 }),
        row('x', { posX: 900, posY: 900, width: 50, height: 50 }, 'terrace'),
      ],
      [],
      { width: 50 + 2 * PLAN_MARGIN, height: 50 + 2 * PLAN_MARGIN },
      { '1': [PLAN_MARGIN, PLAN_MARGIN] },
    ],
    [
      'landmarks widen the canvas; a quarter-turned one counts with width and height swapped round its centre',
      [row('1', { posX: 100, posY: 100, width: 50, height: 50 })],
      [landmark('bar', 100, 200, 200, 40), landmark('entrance', 0, 100, 60, 20, 90)],
      // The entrance covers x 20..40, y 80..140; the bar x 100..300, y 200..240.
      { width: 280 + 2 * PLAN_MARGIN, height: 160 + 2 * PLAN_MARGIN },
      { '1': [80 + PLAN_MARGIN, 20 + PLAN_MARGIN] },
    ],
  ])('%s', (_, tables, marks, canvas, places) => {
    const plan = floorPlan(AREA, 'Zal', tables, marks);
    if (canvas === null) {
      expect(plan).toBeNull();
      return;
    }
    expect(plan?.canvas).toEqual(canvas);
    expect(Object.fromEntries(plan!.tables.map((t) => [t.id, [t.x, t.y]]))).toEqual(places);
  });

  it('keeps labels, sizes, seats and the landmarks’ own turn', () => {
    const plan = floorPlan(
      AREA,
      'Zal',
      [row('T1', { posX: 10, posY: 10, width: 60, height: 40, seats: 2 })],
      [
        { ...landmark('wc', 200, 10, 30, 30, 270), label: 'WC 2' },
        landmark('wc', 0, 0, 10, 10, 45),
        { ...landmark('pillar', 0, 0, 0, 10) },
      ],
    );
    expect(plan?.tables).toEqual([
      { id: 'T1', label: 'T1', x: PLAN_MARGIN + 10, y: PLAN_MARGIN + 10, w: 60, h: 40, seats: 2 },
    ]);
    // The landmark at 0, 0 is the top left corner; a landmark without width stays out.
    expect(plan?.landmarks.map((m) => [m.type, m.label, m.rotation])).toEqual([
      ['wc', 'WC 2', 270],
      ['wc', undefined, 0], // a turn that is not a quarter reads as none
    ]);
  });
});

// Three tables and two landmarks on a canvas that is not square.
const SAMPLE: FloorPlanData = floorPlan(
  AREA,
  'Zal',
  [
    row('1', { posX: 60, posY: 60, width: 120, height: 90, seats: 4 }),
    row('2', { posX: 240, posY: 60, width: 120, height: 90, seats: 6 }),
    row('VIP', { posX: 60, posY: 300, width: 180, height: 120, seats: 30 }),
  ],
  [landmark('entrance', 420, 300, 60, 20, 90), landmark('bar', 300, 380, 100, 40)],
)!;

describe('turning the plan', () => {
  const centre = (plan: FloorPlanData, id: string) => {
    const t = plan.tables.find((x) => x.id === id)!;
    return [t.x + t.w / 2, t.y + t.h / 2];
  };

  it('by 0 is the plan itself', () => {
    expect(rotatePlan(SAMPLE, '0')).toBe(SAMPLE);
  });

  it.each<[PlanTurn, PlanTurn]>([
    ['180', '180'],
    ['90', '270'],
    ['270', '90'],
  ])('by %s and then %s gives back the same plan', (a, b) => {
    expect(rotatePlan(rotatePlan(SAMPLE, a), b)).toEqual(SAMPLE);
  });

  it('by 90 four times gives back the same plan', () => {
    let plan = SAMPLE;
    for (let i = 0; i < 4; i++) plan = rotatePlan(plan, '90');
    expect(plan).toEqual(SAMPLE);
  });

  it.each<[PlanTurn, boolean]>([
    ['90', true],
    ['180', false],
    ['270', true],
  ])('by %s: canvas and tables swap width and height: %s', (turn, swapped) => {
    const turned = rotatePlan(SAMPLE, turn);
    const { width, height } = SAMPLE.canvas;
    expect(turned.canvas).toEqual(swapped ? { width: height, height: width } : { width, height });
    for (const t of turned.tables) {
      const before = SAMPLE.tables.find((x) => x.id === t.id)!;
      expect([t.w, t.h]).toEqual(swapped ? [before.h, before.w] : [before.w, before.h]);
      // Still on the canvas.
      expect(t.x).toBeGreaterThanOrEqual(0);
      expect(t.y).toBeGreaterThanOrEqual(0);
      expect(t.x + t.w).toBeLessThanOrEqual(turned.canvas.width);
      expect(t.y + t.h).toBeLessThanOrEqual(turned.canvas.height);
    }
  });

  it('moves centres clockwise: (x, y) → (H − y, x), (W − x, H − y), (y, W − x)', () => {
    const { width: W, height: H } = SAMPLE.canvas;
    const [x, y] = centre(SAMPLE, 'VIP');
    expect(centre(rotatePlan(SAMPLE, '90'), 'VIP')).toEqual([H - y, x]);
    expect(centre(rotatePlan(SAMPLE, '180'), 'VIP')).toEqual([W - x, H - y]);
    expect(centre(rotatePlan(SAMPLE, '270'), 'VIP')).toEqual([y, W - x]);
  });

  it('landmarks keep their size and add the turn to their own', () => {
    const turned = rotatePlan(SAMPLE, '90');
    expect(turned.landmarks.map((m) => [m.type, m.w, m.h, m.rotation])).toEqual([
      ['entrance', 60, 20, 180],
      ['bar', 100, 40, 90],
    ]);
    expect(rotatePlan(turned, '270').landmarks.map((m) => m.rotation)).toEqual([90, 0]);
  });
});

describe('chairs round a table', () => {
  const sides = (chairs: ReturnType<typeof chairLayout>) =>
    chairs.reduce<Record<string, number>>((n, c) => ({ ...n, [c.side]: (n[c.side] ?? 0) + 1 }), {});

  it.each<[string, { w: number; h: number; seats?: number }, Record<string, number>]>([
    ['no seats, no chairs', { w: 100, h: 100 }, {}],
    ['a square table: all four sides in turn', { w: 90, h: 90, seats: 6 }, { top: 2, right: 2, bottom: 1, left: 1 }],
    ['just under 1.25 is still square', { w: 124, h: 100, seats: 4 }, { top: 1, right: 1, bottom: 1, left: 1 }],
    ['1.25 and more: the two long sides alternately', { w: 125, h: 100, seats: 5 }, { top: 3, bottom: 2 }],
    ['a tall table: left and right', { w: 60, h: 180, seats: 4 }, { left: 2, right: 2 }],
    ['more than 40 seats are cut to 40', { w: 400, h: 100, seats: 64 }, { top: 20, bottom: 20 }],
    ['a count that is not whole or below zero', { w: 100, h: 100, seats: -3 }, {}],
  ])('%s', (_, table, expected) => {
    expect(sides(chairLayout(table))).toEqual(expected);
  });

  it.each<[string, { w: number; h: number; seats: number }]>([
    ['a VIP table with 30 seats', { w: 180, h: 120, seats: 30 }],
    ['40 seats on a small square', { w: 40, h: 40, seats: 40 }],
    ['a table too small for chairs of 4 px', { w: 20, h: 12, seats: 12 }],
    ['a few chairs on a long table', { w: 300, h: 80, seats: 2 }],
  ])('%s: chairs fit their sides, 3 px off the table, 5 px thick, never overlapping', (_, table) => {
    const chairs = chairLayout(table);
    expect(chairs).toHaveLength(table.seats);
    for (const c of chairs) {
      const across = c.side === 'top' || c.side === 'bottom';
      const [start, length, sideLength] = across ? [c.x, c.w, table.w] : [c.y, c.h, table.h];
      expect(start).toBeGreaterThanOrEqual(0);
      expect(start + length).toBeLessThanOrEqual(sideLength + 1e-9);
      expect(length).toBeLessThanOrEqual(CHAIR_MAX);
      if (sideLength / chairs.filter((o) => o.side === c.side).length >= CHAIR_MIN)
        expect(length).toBeGreaterThanOrEqual(CHAIR_MIN);
      expect(across ? c.h : c.w).toBe(CHAIR_THICKNESS);
      const offset = {
        top: -c.y - CHAIR_THICKNESS,
        bottom: c.y - table.h,
        left: -c.x - CHAIR_THICKNESS,
        right: c.x - table.w,
      }[c.side];
      expect(offset).toBe(CHAIR_GAP);
    }
    for (const side of ['top', 'right', 'bottom', 'left']) {
      const row = chairs
        .filter((c) => c.side === side)
        .map((c) => (side === 'top' || side === 'bottom' ? [c.x, c.x + c.w] : [c.y, c.y + c.h]));
      for (let i = 1; i < row.length; i++) expect(row[i][0]).toBeGreaterThanOrEqual(row[i - 1][1] - 1e-9);
    }
  });

  it('a chair is 60 % of its slot, centred', () => {
    expect(chairLayout({ w: 100, h: 40, seats: 4 }).filter((c) => c.side === 'top')).toEqual([
      { side: 'top', x: 14, y: -CHAIR_REACH, w: 22, h: CHAIR_THICKNESS }, // 60 % of 50 is 30, kept at 22
      { side: 'top', x: 64, y: -CHAIR_REACH, w: 22, h: CHAIR_THICKNESS },
    ]);
    expect(
      chairLayout({ w: 100, h: 40, seats: 10 })
        .filter((c) => c.side === 'top')
        .map((c) => [c.x, c.w]),
    ).toEqual([
      [4, 12],
      [24, 12],
      [44, 12],
      [64, 12],
      [84, 12],
    ]);
  });
});

describe('zoom and pan', () => {
  const VIEW = { width: 1000, height: 600 + BUTTON_RESERVE_PX };
  const ROOM = { width: 800, height: 400 };

  it.each<[string, { width: number; height: number }, { zoom: number; x: number; y: number }]>([
    ['a room wider than tall fits the width and is centred in height', ROOM, { zoom: 1.25, x: 0, y: 50 }],
    [
      'a tall room fits the height (above the button reserve)',
      { width: 300, height: 1200 },
      { zoom: 0.5, x: 425, y: 0 },
    ],
    ['a tiny room is zoomed at most 4 times', { width: 100, height: 50 }, { zoom: ZOOM_MAX, x: 300, y: 200 }],
    [
      'a huge room is zoomed at least 0.25 times and kept at the top left',
      { width: 8000, height: 8000 },
      { zoom: ZOOM_MIN, x: 0, y: 0 },
    ],
  ])('fitting: %s', (_, canvas, camera) => {
    expect(fitCamera(canvas, VIEW)).toEqual(camera);
  });

  it.each<[string, { zoom: number; x: number; y: number }, { x: number; y: number }]>([
    ['a room smaller than the view is centred whatever the pan', { zoom: 1, x: -300, y: 500 }, { x: 100, y: 100 }],
    ['a larger room cannot leave the view to the right or below', { zoom: 2, x: 50, y: 80 }, { x: 0, y: 0 }],
    ['nor to the left or above', { zoom: 2, x: -5000, y: -5000 }, { x: 1000 - 1600, y: 600 - 800 }],
    ['inside the bounds the pan stays', { zoom: 2, x: -100, y: -50 }, { x: -100, y: -50 }],
  ])('bounds: %s', (_, camera, pan) => {
    expect(keepInView(ROOM, VIEW, camera)).toEqual({ zoom: camera.zoom, ...pan });
  });

  it('zooming keeps the plan point under the fingers in place', () => {
    const start = { zoom: 2, x: -300, y: -100 };
    const at = { x: 400, y: 300 };
    const planPoint = [(at.x - start.x) / start.zoom, (at.y - start.y) / start.zoom];
    const zoomed = zoomAbout(ROOM, VIEW, start, 2.5, at);
    expect(zoomed.zoom).toBe(2.5);
    expect([planPoint[0] * zoomed.zoom + zoomed.x, planPoint[1] * zoomed.zoom + zoomed.y]).toEqual([at.x, at.y]);
  });

  it('zooming without a point keeps the centre of the view, then the bounds hold', () => {
    const start = fitCamera(ROOM, VIEW);
    const closer = zoomAbout(ROOM, VIEW, start, start.zoom * 1.25);
    // The plan point at the centre of the usable view stays there.
    const before = [(500 - start.x) / start.zoom, (300 - start.y) / start.zoom];
    expect([before[0] * closer.zoom + closer.x, before[1] * closer.zoom + closer.y]).toEqual([500, 300]);
    expect(zoomAbout(ROOM, VIEW, start, 100).zoom).toBe(ZOOM_MAX);
    expect(zoomAbout(ROOM, VIEW, start, 0.01)).toEqual({ zoom: ZOOM_MIN, x: 400, y: 250 }); // small again: centred
  });

  it('pans within the bounds', () => {
    const camera = { zoom: 2, x: -100, y: -50 };
    expect(panBy(ROOM, VIEW, camera, -80, 0)).toEqual({ zoom: 2, x: -180, y: -50 });
    expect(panBy(ROOM, VIEW, camera, 800, 800)).toEqual({ zoom: 2, x: 0, y: 0 });
  });

  it('brings a table reached by the keyboard into view with a margin', () => {
    const camera = { zoom: 2, x: 0, y: 0 };
    const far = { x: 700, y: 300, w: 50, h: 40 };
    const moved = bringIntoView(ROOM, VIEW, camera, far);
    expect((far.x + far.w) * 2 + moved.x).toBe(1000 - FOCUS_MARGIN_PX);
    expect((far.y + far.h) * 2 + moved.y).toBe(600 - FOCUS_MARGIN_PX);
    const seen = { x: 100, y: 100, w: 50, h: 40 };
    expect(bringIntoView(ROOM, VIEW, camera, seen)).toEqual(camera);
    const back = bringIntoView(ROOM, VIEW, moved, { x: 10, y: 5, w: 50, h: 40 });
    expect(back).toEqual({ zoom: 2, x: 0, y: 0 }); // kept inside the bounds rather than past the margin
  });
});
