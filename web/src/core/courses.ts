// Courses, station routing, order numbers and takeaway labels from the core.
// Menu rows keep the store's camelCase shape.
import { META_ORDER_SEQ, type MenuItemRow, type Store } from '../store/store';
import { coreConstants } from './constants';
import { callCore } from './core';
import { type EventContext, type PosEvent, eventRandomBytes } from './events';
import { cryptoRandom, randomHex } from './ids';

// ---- Courses ----------------------------------------------------------------------

// Course number → minutes after the previous course (keys as text on the wire).
export type CourseGaps = Record<string, number>;

// The course picker: "auto" gives each dish its own course from the menu.
export type CourseChoice = 'auto' | 1 | 2 | 3 | 4 | 5;
export const COURSE_CHOICES: readonly CourseChoice[] = ['auto', 1, 2, 3, 4, 5];

export const isCourseNo = (n: unknown): boolean => callCore('isCourseNo', [n ?? null]);
// From the tenant setting `course_timing.gaps_min`; anything unusable is ignored.
export const gapsFromSettings = (raw: unknown): CourseGaps => callCore('gapsFromSettings', [raw ?? null]);
export const effectiveCourse = (choice: CourseChoice, itemCourse?: number | null): number =>
  callCore('effectiveCourse', [choice, itemCourse ?? null]);

// The course records of an order, as the order state keeps them.
export interface CourseState {
  status: 'scheduled' | 'fired' | 'cancelled';
  gapMin: number;
  fireAt: number | null;
  firedAt?: number;
}

// What the course rules read of an order; the page's order states have all of it.
export interface CourseOrder {
  orderId: string;
  lines: { lineId: string; status: string; courseNo?: number; custom?: boolean; checkId: string }[];
  courses?: Record<string, CourseState>;
  courseGaps?: Record<string, number>;
  [other: string]: unknown;
}

export interface CourseLines {
  courseNo: number;
  lineIds: string[];
}

export interface CourseTimer {
  courseNo: number;
  fireAt: number;
  gapMin: number;
}

export interface SendPlan {
  fireNow: string[];
  schedule: CourseTimer[];
}

export type CourseBadge =
  { kind: 'fired' } | { kind: 'waiting'; remainingMs: number } | { kind: 'untimed'; gapMin: number };

// A course action in one step: the new state, the events to push in one call
// (then ask the queue to send at once) and the lines for kitchen printing.
export interface CourseStep<S> {
  state: S;
  events: PosEvent[];
  firedLineIds: string[];
}

export interface DueCourse {
  orderId: string;
  courseNo: number;
}

// The context as the core reads it: the clock read once, random bytes for up to `events` events.
export function coreContext(context: EventContext, events: number) {
  return {
    employeeId: context.employeeId,
    clockOffsetMs: context.clockOffsetMs,
    now: (context.now ?? Date.now)(),
    random: randomHex(eventRandomBytes() * events, context.random ?? cryptoRandom),
  };
}

export const pendingByCourse = (state: CourseOrder): CourseLines[] => callCore('pendingByCourse', [state]);
export const gapFor = (state: CourseOrder, courseNo: number, settings: CourseGaps): number =>
  callCore('gapFor', [state, courseNo, settings]);
export const planSend = (state: CourseOrder, settings: CourseGaps, now: number): SendPlan =>
  callCore('planSend', [state, settings, now]);
// The state functions answer the new state, or null when refused (no event).
export const markSent = <S extends CourseOrder>(state: S, lineIds: string[]): S | null =>
  callCore('markSent', [state, lineIds]);
export const withCourseScheduled = <S extends CourseOrder>(
  state: S,
  courseNo: number,
  fireAt: number,
  gapMin: number,
): S | null => callCore('withCourseScheduled', [state, courseNo, fireAt, gapMin]);
export const withCourseFired = <S extends CourseOrder>(
  state: S,
  courseNo: number,
  at: number,
): { state: S; lineIds: string[] } | null => callCore('withCourseFired', [state, courseNo, at]);
export const dueCourses = (state: CourseOrder, now: number): number[] => callCore('dueCourses', [state, now]);
// Every due course of every open order, for the one-second timer.
export const dueFirings = (orders: Readonly<Record<string, CourseOrder>>, now: number): DueCourse[] =>
  callCore('dueFirings', [orders, now]);
export const courseBadge = (state: CourseOrder, courseNo: number, settings: CourseGaps, now: number): CourseBadge =>
  callCore('courseBadge', [state, courseNo, settings, now]);
export const withCourseGap = <S extends CourseOrder>(state: S, courseNo: number, gapMin: number): S | null =>
  callCore('withCourseGap', [state, courseNo, gapMin]);
export const reschedule = (state: CourseOrder, courseNo: number, deltaMin: number): CourseTimer | null =>
  callCore('reschedule', [state, courseNo, deltaMin]);
export const withLineCourse = <S extends CourseOrder>(state: S, lineId: string, courseNo: number): S | null =>
  callCore('withLineCourse', [state, lineId, courseNo]);
export const heldLineIds = (state: CourseOrder): string[] => callCore('heldLineIds', [state]);
export const hasCourses = (state: CourseOrder): boolean => callCore('hasCourses', [state]);

// "Send to kitchen": timers first, then order.fired for the lines that go now.
export const sendToKitchen = <S extends CourseOrder>(
  state: S,
  settings: CourseGaps,
  context: EventContext,
): CourseStep<S> | null =>
  callCore('sendToKitchen', [state, settings, coreContext(context, coreConstants().courses.MAX_COURSE)]);
// "Send now" and the automatic firing.
export const fireCourse = <S extends CourseOrder>(
  state: S,
  courseNo: number,
  context: EventContext,
): CourseStep<S> | null => callCore('fireCourse', [state, courseNo, coreContext(context, 1)]);
// Timer −5 / +5 on a waiting course.
export const retimeCourse = <S extends CourseOrder>(
  state: S,
  courseNo: number,
  deltaMin: number,
  context: EventContext,
): CourseStep<S> | null => callCore('retimeCourse', [state, courseNo, deltaMin, coreContext(context, 1)]);

// ---- Station routing ---------------------------------------------------------------

export interface StationRoute {
  scope: 'item' | 'category';
  scopeId: string;
  areaId: string;
  stationId: string;
}

export interface StationRouting {
  routes: StationRoute[];
  parents?: Record<string, string | null>;
}

type RoutedDish = Pick<MenuItemRow, 'id' | 'categoryId' | 'stationId'>;

// The station for a dish on a table of `areaId` (none for takeaway).
export const routedStation = (
  item: RoutedDish,
  areaId: string | null | undefined,
  routing: StationRouting | null | undefined,
): string | null =>
  callCore('routedStation', [
    { id: item.id, categoryId: item.categoryId, stationId: item.stationId ?? null },
    areaId ?? null,
    routing ?? null,
  ]);

// ---- Order numbers ----------------------------------------------------------------

export const formatOrderNumber = (code: string, n: number): string => callCore('formatOrderNumber', [code, n]);
export const sequenceOf = (code: string, number: string): number | null => callCore('sequenceOf', [code, number]);
export const fullOrderNumber = (locationCode: string | null | undefined, number: string): string =>
  callCore('fullOrderNumber', [locationCode ?? null, number]);

interface NumbersState {
  code: string;
  last: number;
}

// The terminal's numbering. The in-memory counter is authoritative while the
// page runs; each new value is written to the store in the background, never
// awaited on the tap path (a lost write is repaired at the next start from the
// numbers the orders carry).
export class OrderNumbers {
  constructor(
    private numbers: NumbersState,
    private readonly save: (seq: string) => Promise<void>,
    private readonly onSaveError: (error: unknown) => void = () => {},
  ) {}

  get last(): number {
    return this.numbers.last;
  }

  next(): string {
    const next = callCore<{ numbers: NumbersState; number: string }>('nextOrderNumber', [this.numbers]);
    this.numbers = next.numbers;
    this.save(String(next.numbers.last)).catch(this.onSaveError);
    return next.number;
  }

  // The number `next` would give, without taking it: for an action that runs
  // first only to learn its events (an approval), and then for real.
  peek(): string {
    return callCore<{ number: string }>('nextOrderNumber', [this.numbers]).number;
  }
}

// Numbering at start-up: none without a terminal code (the hub numbers the
// orders); otherwise from the stored counter and every known order number of
// this terminal (base and queued orders), whichever is larger.
export async function loadOrderNumbers(
  store: Pick<Store, 'getMeta' | 'setMeta'>,
  code: string | null | undefined,
  orders: Iterable<{ orderNumber?: string | null }>,
  onSaveError?: (error: unknown) => void,
): Promise<OrderNumbers | null> {
  if (!code) return null;
  const stored = await store.getMeta(META_ORDER_SEQ);
  const known = [...orders].flatMap((o) => (o.orderNumber ? [o.orderNumber] : []));
  const numbers = callCore<NumbersState | null>('loadOrderNumbers', [code, stored, known]);
  if (!numbers) return null;
  return new OrderNumbers(numbers, (seq) => store.setMeta(META_ORDER_SEQ, seq), onSaveError);
}

// ---- Takeaway -----------------------------------------------------------------------

// White space collapsed, trimmed, cut to 120 characters.
export const takeawayLabel = (name: string): string => callCore('takeawayLabel', [name]);

export interface TakeawayEntry {
  orderId: string;
  orderNumber?: string;
  label: string;
  grandTotal: number;
  openedAt: number;
}

export interface TakeawayRequest {
  orderId: string;
  checkId: string;
  name: string;
  serverId?: string;
  orderNumber?: string;
}

export const isTakeaway = (order: CourseOrder): boolean => callCore('isTakeaway', [order]);
// Not yet settled, the customer waiting longest first.
export const openTakeaways = (orders: Readonly<Record<string, CourseOrder>>): TakeawayEntry[] =>
  callCore('openTakeaways', [orders]);
// The new takeaway order and its order.created, with the tenant's settings
// and takeaway service rate held by the core (or `calc` when given).
export const openTakeaway = <S extends CourseOrder>(
  request: TakeawayRequest,
  context: EventContext,
  calc?: Record<string, unknown>,
): { state: S; event: PosEvent } => callCore('openTakeaway', [request, coreContext(context, 1), calc ?? null]);
