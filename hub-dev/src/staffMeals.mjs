// Staff meals: an employee orders from their phone at a staff discount, the
// order waits until a cashier takes the money (cash or card) or rejects it.
// The hub computes every amount. The stand-in keeps the meal and its decision;
// it does not open an order or print a ticket for it.
import { randomUUID } from 'node:crypto';
import { levelOf } from './approvals.mjs';
import { requireStaff } from './auth.mjs';
import { HubError, forbidden, invalid, notFound } from './errors.mjs';
import { route } from './http.mjs';

const TAKE_PAYMENT = 'payment.take';
const TENDERS = ['cash', 'card'];
const REASON_MAX = 200;
const DEMO_DISCOUNT_PCT = 30;

const uzName = (item) => (typeof item.name === 'string' ? item.name : (item.name?.uz ?? ''));

/**
 * A pending meal of `employee` for [menu item, qty] pairs, priced from the menu.
 * @param {{discountPct?: number, note?: string | null, at: string}} options
 */
export function newMeal(employee, picks, options) {
  const { discountPct = DEMO_DISCOUNT_PCT, note = null, at } = options;
  const lines = picks.map(([item, qty]) => ({
    menu_item_id: item.id,
    name: uzName(item),
    unit_price: item.base_price,
    qty,
  }));
  const subtotal = lines.reduce((sum, l) => sum + l.unit_price * l.qty, 0);
  return {
    id: randomUUID(),
    employee_id: employee.id,
    employee_name: employee.full_name,
    status: 'pending',
    lines,
    discount_pct: discountPct,
    subtotal,
    payable: Math.round((subtotal * (100 - discountPct)) / 100),
    charged_amount: null,
    tender: null,
    note,
    created_at: at,
    decided_at: null,
    reject_reason: null,
  };
}

/** The demo restaurant's waiting meals: two staff members' lunches. */
export function demoStaffMeals(staff, menuItems) {
  const item = (name) => menuItems.find((i) => uzName(i) === name);
  const person = (role) => staff.find((e) => e.role === role);
  /** @type {[string, [string, number][], string | null][]} */
  const picks = [
    [
      'waiter',
      [
        ['Toʻy oshi', 1],
        ['Lagʻmon shoʻrva', 1],
      ],
      'Achchiq boʻlmasin',
    ],
    ['host', [['Manti', 2]], null],
  ];
  return picks
    .filter(([role, lines]) => person(role) && lines.every(([name]) => item(name)))
    .map(([role, lines, note]) =>
      newMeal(
        person(role),
        lines.map(([name, qty]) => [item(name), qty]),
        {
          note,
          at: '2026-12-14T07:45:00.000Z',
        },
      ),
    );
}

function cashier(hub, ctx) {
  const { employee } = requireStaff(hub.state, ctx.req, hub.now());
  if (levelOf(hub, employee, TAKE_PAYMENT) !== 'allow') throw forbidden('toʻlov olish huquqi kerak');
  return employee;
}

// The first decision wins; a second one (another cashier) is told MEAL_NOT_PENDING.
function decide(hub, ctx, change) {
  const employee = cashier(hub, ctx);
  const meal = hub.state.staffMeals.find((m) => m.id === ctx.params.id);
  if (!meal) throw notFound('xodim ovqati topilmadi');
  if (meal.status !== 'pending') throw new HubError(409, 'MEAL_NOT_PENDING', 'buyurtma allaqachon hal qilingan');
  Object.assign(meal, change(meal), { decided_at: new Date(hub.now()).toISOString(), decided_by: employee.id });
  hub.changed();
  hub.realtime?.send(`location:${hub.state.location.id}`, 'staff_meal.decided', null, { id: meal.id });
  return meal;
}

export function staffMealRoutes(hub) {
  return [
    route('GET', '/staff-meals', (ctx) => {
      cashier(hub, ctx);
      const status = ctx.query.get('status');
      return { meals: hub.state.staffMeals.filter((m) => status === null || m.status === status) };
    }),
    route('POST', '/staff-meals/{id}/approve', (ctx) => {
      const tender = ctx.body?.tender;
      if (!TENDERS.includes(tender)) throw invalid('tender "cash" yoki "card" boʻlishi kerak', { field: 'tender' });
      return decide(hub, ctx, (meal) => ({ status: 'approved', tender, charged_amount: meal.payable }));
    }),
    route('POST', '/staff-meals/{id}/reject', (ctx) => {
      const reason = ctx.body?.reason;
      if (reason !== undefined && (typeof reason !== 'string' || reason.length > REASON_MAX))
        throw invalid(`reason ${REASON_MAX} belgigacha matn boʻlishi kerak`, { field: 'reason' });
      return decide(hub, ctx, () => ({ status: 'rejected', reject_reason: reason?.trim() || null }));
    }),
  ];
}

/** POST /__admin/staff-meals {employee_id, lines: [{menu_item_id, qty}], note?}: a meal ordered from a phone. */
export function staffMealAdminRoutes(hub) {
  return [
    route('POST', '/__admin/staff-meals', (ctx) => {
      const body = ctx.body ?? {};
      const employee = hub.state.staff.find((e) => e.id === body.employee_id);
      if (!employee) throw invalid('employee_id kerak', { field: 'employee_id' });
      if (!Array.isArray(body.lines) || body.lines.length === 0) throw invalid('lines kerak', { field: 'lines' });
      const picks = body.lines.map((l) => {
        const item = hub.state.sections.menu_items.find((i) => i.id === l?.menu_item_id);
        if (!item || !Number.isInteger(l.qty) || l.qty < 1)
          throw invalid('taom yoki soni notoʻgʻri', { field: 'lines' });
        return [item, l.qty];
      });
      const meal = newMeal(employee, picks, {
        note: typeof body.note === 'string' ? body.note : null,
        at: new Date(hub.now()).toISOString(),
      });
      hub.state.staffMeals.push(meal);
      hub.changed();
      hub.realtime?.send(`location:${hub.state.location.id}`, 'staff_meal.created', null, { id: meal.id });
      return meal;
    }),
  ];
}
