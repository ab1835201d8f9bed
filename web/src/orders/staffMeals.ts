// The staff meal queue: meals staff ordered from their phones wait at the hub
// until a cashier takes the money or rejects them. Online only, with the
// cashier's own session; the hub computes every amount, the terminal shows it.
import { ApiError, OfflineError } from '../hub/call';
import type { StaffCalls } from '../hub/staffCalls';

export type MealTender = 'cash' | 'card';
export type StaffMealError = 'offline' | 'session' | 'forbidden' | 'decided' | 'other';
export type MealOutcome<T> = { ok: true; value: T } | { ok: false; error: StaffMealError };

export interface MealLine {
  name: string;
  qty: number;
  // Tiyin, or null when the hub's figure cannot be read.
  unitPrice: number | null;
}

export interface StaffMeal {
  id: string;
  employeeName: string;
  lines: MealLine[];
  discountPct: number | null;
  // What the cashier collects; null when unreadable: such a meal is shown
  // with "—" and cannot be approved (0 would be collected otherwise).
  payable: number | null;
  note: string | null;
}

export const STAFF_MEAL_ERROR_TEXT: Record<StaffMealError, string> = {
  offline: 'cashMovementOnline',
  session: 'shiftNeedsSession',
  forbidden: 'shiftForbidden',
  decided: 'mealErrNotPending',
  other: 'serverUnreachable',
};

export const REJECT_REASON_MAX = 200;

/** Tiyin from a number or a decimal text ("4500000", "4500000.00"), exactly; null otherwise. */
export function tiyinOf(value: unknown): number | null {
  if (typeof value === 'number') return Number.isSafeInteger(value) ? value : null;
  if (typeof value !== 'string') return null;
  const m = /^\s*(-?\d+)(?:\.(0*))?\s*$/.exec(value);
  if (!m) return null;
  const n = Number(m[1]);
  return Number.isSafeInteger(n) ? n : null;
}

/** A line's amount, unit price times quantity, or null when either cannot be read. */
export const lineAmount = (line: MealLine): number | null =>
  line.unitPrice === null || !Number.isSafeInteger(line.unitPrice * line.qty) ? null : line.unitPrice * line.qty;

const text = (v: unknown) => (typeof v === 'string' ? v : '');

function mealOf(row: Record<string, unknown>): StaffMeal {
  const lines = Array.isArray(row.lines) ? row.lines : [];
  return {
    id: text(row.id),
    employeeName: text(row.employee_name),
    lines: lines
      .filter((l): l is Record<string, unknown> => typeof l === 'object' && l !== null)
      .map((l) => ({
        name: text(l.name),
        qty: Number.isSafeInteger(l.qty) ? (l.qty as number) : 0,
        unitPrice: tiyinOf(l.unit_price),
      })),
    discountPct: Number.isSafeInteger(row.discount_pct) ? (row.discount_pct as number) : null,
    payable: tiyinOf(row.payable),
    note: typeof row.note === 'string' && row.note.trim() !== '' ? row.note : null,
  };
}

export function mealsOf(answer: unknown): StaffMeal[] {
  const meals = (answer as { meals?: unknown } | null)?.meals;
  return Array.isArray(meals)
    ? meals
        .filter((m): m is Record<string, unknown> => typeof m === 'object' && m !== null && typeof m.id === 'string')
        .map(mealOf)
    : [];
}

export interface StaffMealPort {
  allowed(employeeId: string): boolean;
  list(employeeId: string): Promise<MealOutcome<StaffMeal[]>>;
  approve(employeeId: string, mealId: string, tender: MealTender): Promise<MealOutcome<null>>;
  reject(employeeId: string, mealId: string, reason?: string): Promise<MealOutcome<null>>;
  // The last known number of waiting meals (0 at start).
  count(): number;
  // Remembers the person as the one who asked, then lists.
  refresh(employeeId: string): Promise<MealOutcome<StaffMeal[]>>;
  // Count changes and the hub's signals.
  subscribe(listener: () => void): () => void;
}

export interface StaffMealDeps extends StaffCalls {
  allowed(employeeId: string): boolean;
  // The hub's staff meal signals.
  signals(listener: () => void): () => void;
}

export function staffMealPort(deps: StaffMealDeps): StaffMealPort {
  const listeners = new Set<() => void>();
  const tell = () => listeners.forEach((l) => l());
  let known = 0;
  let asker: string | null = null;

  async function ask<T>(employeeId: string, path: string, body: unknown, read: (a: unknown) => T) {
    const session = await deps.sessionFor(employeeId).catch(() => null);
    if (!session) return { ok: false, error: 'session' } as const;
    try {
      const answer = await deps.call<unknown>(path, {
        method: body === undefined ? 'GET' : 'POST',
        auth: { staff: session },
        ...(body === undefined ? {} : { body }),
      });
      return { ok: true, value: read(answer) } as const;
    } catch (error) {
      if (error instanceof OfflineError) return { ok: false, error: 'offline' } as const;
      if (error instanceof ApiError && error.status === 401) return { ok: false, error: 'session' } as const;
      if (error instanceof ApiError && error.status === 403) return { ok: false, error: 'forbidden' } as const;
      if (error instanceof ApiError && error.code === 'MEAL_NOT_PENDING')
        return { ok: false, error: 'decided' } as const;
      return { ok: false, error: 'other' } as const;
    }
  }

  const list = async (employeeId: string): Promise<MealOutcome<StaffMeal[]>> => {
    const outcome = await ask(employeeId, '/staff-meals?status=pending', undefined, mealsOf);
    if (outcome.ok && outcome.value.length !== known) {
      known = outcome.value.length;
      tell();
    }
    return outcome;
  };
  const refresh = (employeeId: string) => {
    asker = employeeId;
    return list(employeeId);
  };
  // After a decision (or finding it decided elsewhere) the count follows in the background.
  const decided = async (employeeId: string, outcome: MealOutcome<null>) => {
    if (outcome.ok || outcome.error === 'decided') void list(employeeId);
    return outcome;
  };
  const mealPath = (id: string, action: string) => `/staff-meals/${encodeURIComponent(id)}/${action}`;

  deps.signals(() => {
    tell();
    if (asker) void list(asker);
  });
  return {
    allowed: deps.allowed,
    list,
    refresh,
    count: () => known,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    approve: async (employeeId, mealId, tender) =>
      decided(employeeId, await ask(employeeId, mealPath(mealId, 'approve'), { tender }, () => null)),
    reject: async (employeeId, mealId, reason) => {
      const trimmed = reason?.trim().slice(0, REJECT_REASON_MAX);
      const body = trimmed ? { reason: trimmed } : {};
      return decided(employeeId, await ask(employeeId, mealPath(mealId, 'reject'), body, () => null));
    },
  };
}
