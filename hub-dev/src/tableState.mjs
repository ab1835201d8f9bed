// Table states set by hand: a table cleaned after its guests left, or marked
// as needing cleaning. The table's row carries `dirty_since`; terminals get
// the change at once by a realtime message and the row with the next delta.
import { levelOf } from './approvals.mjs';
import { requireStaff } from './auth.mjs';
import { forbidden, invalid, notFound } from './errors.mjs';
import { touch } from './reference.mjs';

/** PATCH /tables/{id}/state {dirty}, with a staff session: `table.clean` to clean, `table.dirty` to mark. */
export function setTableState(hub, ctx) {
  const now = hub.now();
  const { employee } = requireStaff(hub.state, ctx.req, now);
  const body = ctx.body;
  if (!body || typeof body !== 'object' || Array.isArray(body) || typeof body.dirty !== 'boolean') {
    throw invalid('dirty true yoki false boʻlishi kerak', { field: 'dirty' });
  }
  const { sections } = hub.state;
  const table = sections.tables.find((t) => t.id === ctx.params.id);
  if (!table) throw notFound('stol topilmadi');
  if (levelOf(hub, employee, body.dirty ? 'table.dirty' : 'table.clean') !== 'allow')
    throw forbidden('bu xodimga ruxsat yoʻq');
  const was = table.dirty_since ?? null;
  const dirtySince = body.dirty ? (was ?? new Date(now).toISOString()) : null;
  if (dirtySince !== was) {
    sections.tables = sections.tables.map((t) => (t.id === table.id ? { ...t, dirty_since: dirtySince } : t));
    touch(hub.state, 'tables');
    hub.realtime?.send(`location:${hub.state.location.id}`, 'table.dirty_changed', null, {
      table_id: table.id,
      dirty_since: dirtySince,
    });
    hub.changed();
  }
  return { table_id: table.id, dirty_since: dirtySince };
}
