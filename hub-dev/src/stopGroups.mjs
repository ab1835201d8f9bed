// Stop groups: every dish that needs an ingredient stopped with one button
// (the beef ran out), for a time or until reopened, by those whose level for
// the stop list is "allow". A dish stays stopped while any reason holds it:
// a stop of its own (from the order screen) or any group still stopped.
import { randomUUID } from 'node:crypto';
import { levelOf } from './approvals.mjs';
import { requireStaff } from './auth.mjs';
import { forbidden, invalid, notFound } from './errors.mjs';
import { route } from './http.mjs';
import { touch } from './reference.mjs';
import { STOP_LIST } from './stopList.mjs';

const NOTE_MAX = 80;
// The demo restaurant's business day ends at 04:00 in Tashkent (UTC+5).
export const DAY_END_UTC_HOUR = 23;

// The demo restaurant's groups, by the dishes' Uzbek names.
const DEMO_GROUPS = [
  ['Mol goʻshti', 'ingredient', ['Mol tili salati', 'Mol goʻshti kabob', 'Bifshteks', 'Antrekot', 'Qozon kabob']],
  ['Baliq', 'ingredient', ['Uxa', 'Baliq kabob', 'Losos steyki', 'Dengiz salati']],
  ['Qoʻziqorinli taomlar', 'custom', ['Qoʻziqorin shoʻrva', 'Qoʻziqorin kabob']],
];

const uzName = (item) => (typeof item.name === 'string' ? item.name : item.name?.uz);

/** The demo's stop groups over its menu rows. */
export function demoStopGroups(menuItems) {
  return DEMO_GROUPS.map(([name, kind, dishes]) => ({
    id: randomUUID(),
    name,
    kind,
    item_ids: menuItems.filter((i) => dishes.includes(uzName(i))).map((i) => i.id),
    stopped: false,
    stopped_until: null,
    stopped_reason: null,
  }));
}

export function businessDayEnd(now) {
  const end = new Date(now);
  end.setUTCHours(DAY_END_UTC_HOUR, 0, 0, 0);
  if (end.getTime() <= now) end.setUTCDate(end.getUTCDate() + 1);
  return end.toISOString();
}

const activeAt = (group, now) =>
  group.stopped && (group.stopped_until === null || Date.parse(group.stopped_until) > now);

const rowOf = (state, itemId) =>
  state.sections.menu_item_availability.find(
    (r) => r.menu_item_id === itemId && r.location_id === state.location.id && r.channel === null,
  );

// A dish's own stop, set from the order screen (not by a group).
const ownStop = (row) => row !== undefined && !row.stopped_by_group && row.is_available === false;

// Writes a dish's row from its reasons: its own stop stays as it is; else the
// groups that hold it, else nothing stops it.
function settle(state, itemId, now) {
  const row = rowOf(state, itemId);
  if (ownStop(row)) return;
  const holding = state.stopGroups.filter((g) => g.item_ids.includes(itemId) && activeAt(g, now));
  const others = state.sections.menu_item_availability.filter((r) => r !== row);
  if (holding.length === 0) {
    state.sections.menu_item_availability = others;
    return;
  }
  const ends = holding.map((g) => g.stopped_until);
  others.push({
    menu_item_id: itemId,
    location_id: state.location.id,
    channel: null,
    price_override: null,
    is_available: ends.some((e) => e === null) ? false : true,
    stopped_until: ends.some((e) => e === null) ? null : ends.sort().at(-1),
    stopped_note: holding.find((g) => g.stopped_reason)?.stopped_reason ?? null,
    stopped_by_group: holding.map((g) => g.name).join(', '),
  });
  state.sections.menu_item_availability = others;
}

function stoppedNow(state, itemId, now) {
  const row = rowOf(state, itemId);
  if (!row) return false;
  return row.is_available === false || (row.stopped_until !== null && Date.parse(row.stopped_until) > now);
}

function groupRow(state, group, now) {
  const items = state.sections.menu_items.filter((i) => group.item_ids.includes(i.id));
  return {
    id: group.id,
    name: group.name,
    kind: group.kind,
    item_count: items.length,
    stopped: activeAt(group, now),
    stopped_until: activeAt(group, now) ? group.stopped_until : null,
    stopped_reason: activeAt(group, now) ? group.stopped_reason : null,
    items: items.map((i) => ({
      menu_item_id: i.id,
      name: i.name,
      stopped: stoppedNow(state, i.id, now),
      stopped_by_this_group: activeAt(group, now),
    })),
  };
}

function allowedStaff(hub, ctx) {
  const now = hub.now();
  const { employee } = requireStaff(hub.state, ctx.req, now);
  if (levelOf(hub, employee, STOP_LIST) !== 'allow') throw forbidden('stop guruhlari faqat menejer yoki oshpazga');
  const group = ctx.params.id === undefined ? null : hub.state.stopGroups.find((g) => g.id === ctx.params.id);
  if (ctx.params.id !== undefined && !group) throw notFound('stop guruhi topilmadi');
  return { now, employee, group };
}

function changed(hub, group, now) {
  for (const itemId of group.item_ids) settle(hub.state, itemId, now);
  touch(hub.state, 'menu_item_availability');
  hub.realtime?.send(`location:${hub.state.location.id}`, 'menu.stop_list_changed', null, { group_id: group.id });
  hub.changed();
}

export function stopGroupRoutes(hub) {
  return [
    route('GET', '/menu/stop-groups', (ctx) => {
      const { now } = allowedStaff(hub, ctx);
      return {
        groups: hub.state.stopGroups.map((g) => groupRow(hub.state, g, now)),
        business_day_end: businessDayEnd(now),
      };
    }),
    route('POST', '/menu/stop-groups/{id}/stop', (ctx) => {
      const { now, group } = allowedStaff(hub, ctx);
      const { until = null, note } = ctx.body ?? {};
      if (until !== null && (typeof until !== 'string' || Number.isNaN(Date.parse(until))))
        throw invalid('until vaqt yoki null boʻlishi kerak', { field: 'until' });
      if (until !== null && Date.parse(until) <= now) throw invalid('until oʻtib ketgan', { field: 'until' });
      if (note !== undefined && (typeof note !== 'string' || note.length > NOTE_MAX))
        throw invalid(`note ${NOTE_MAX} belgigacha matn boʻlishi kerak`, { field: 'note' });
      const before = group.item_ids.filter((id) => stoppedNow(hub.state, id, now)).length;
      Object.assign(group, { stopped: true, stopped_until: until, stopped_reason: note?.trim() || null });
      changed(hub, group, now);
      const after = group.item_ids.filter((id) => stoppedNow(hub.state, id, now)).length;
      return { id: group.id, stopped_items: after - before, until };
    }),
    route('POST', '/menu/stop-groups/{id}/resume', (ctx) => {
      const { now, group } = allowedStaff(hub, ctx);
      Object.assign(group, { stopped: false, stopped_until: null, stopped_reason: null });
      const before = group.item_ids.filter((id) => stoppedNow(hub.state, id, now));
      changed(hub, group, now);
      const stillStopped = before
        .filter((id) => stoppedNow(hub.state, id, now))
        .map((id) => {
          const row = rowOf(hub.state, id);
          return { menu_item_id: id, by: ownStop(row) ? ['manual'] : String(row?.stopped_by_group ?? '').split(', ') };
        });
      return { resumed_items: before.length - stillStopped.length, still_stopped: stillStopped };
    }),
  ];
}
