// The staff's notifications and the product news, each person's own: read
// with their own session, marked read one by one or all at once. A new
// notification reaches the terminals as the realtime signal `inbox.created`.
// hub-dev makes notifications only through its admin endpoint.
import { randomUUID } from 'node:crypto';
import { requireStaff } from './auth.mjs';
import { invalid, notFound } from './errors.mjs';
import { route } from './http.mjs';

const INBOX_LIMIT_MAX = 200;
const SEVERITIES = new Set(['info', 'warning', 'critical']);

// What a fresh demo restaurant has waiting: a few notifications and news.
export function demoInbox(staff) {
  const byRole = (role) => staff.find((e) => e.role === role)?.id;
  const note = (employeeId, fields) => ({
    id: randomUUID(),
    employee_id: employeeId,
    body: null,
    link: null,
    read_at: null,
    resolved_at: null,
    ...fields,
  });
  return {
    inbox: [
      note(byRole('manager'), {
        kind: 'device_offline',
        title: 'Bar printeri aloqada emas',
        body: 'Printer 10 daqiqadan beri javob bermayapti. Quvvat va kabelni tekshiring.',
        severity: 'warning',
        created_at: '2026-12-14T08:10:00.000Z',
      }),
      note(byRole('waiter'), {
        kind: 'staff_meal',
        title: 'Xodimlar tushligi tasdiqlandi',
        body: 'Bugungi tushlik: osh va choy. Oshxonadan olib keting.',
        created_at: '2026-12-14T07:30:00.000Z',
      }),
    ].filter((row) => row.employee_id),
    news: [
      {
        id: randomUUID(),
        title: 'Stolni tozalash belgisi',
        version: '0.3.15',
        body: 'Mehmonlar ketgan stol endi «tozalash kerak» deb belgilanadi; tozalagach bir tegish kifoya.',
        published_on: '2026-12-10',
        read_by: [],
      },
    ],
  };
}

const noteRow = (n) => ({
  id: n.id,
  kind: n.kind,
  title: n.title,
  body: n.body,
  created_at: n.created_at,
  read: n.read_at !== null,
  read_at: n.read_at,
  link: n.link,
  resolved: n.resolved_at !== null,
  resolved_at: n.resolved_at,
  ...(n.severity ? { severity: n.severity } : {}),
});

const newsRow = (n, employeeId) => ({
  id: n.id,
  title: n.title,
  version: n.version,
  body: n.body,
  published_on: n.published_on,
  read: n.read_by.includes(employeeId),
});

function limitOf(query) {
  const raw = query.get('limit');
  if (raw === null) return 50;
  const n = Number(raw);
  if (!Number.isInteger(n) || n < 1 || n > INBOX_LIMIT_MAX) throw invalid(`limit 1…${INBOX_LIMIT_MAX} boʻlishi kerak`);
  return n;
}

export function inboxRoutes(hub) {
  const mine = (ctx) => requireStaff(hub.state, ctx.req, hub.now()).employee.id;
  const notesOf = (employeeId) => hub.state.inbox.filter((n) => n.employee_id === employeeId);
  const done = () => {
    hub.changed();
    return { ok: true };
  };
  return [
    route('GET', '/me/inbox', (ctx) => {
      const limit = limitOf(ctx.query);
      const rows = notesOf(mine(ctx)).sort((a, b) => b.created_at.localeCompare(a.created_at));
      return { notifications: rows.slice(0, limit).map(noteRow) };
    }),
    route('GET', '/me/news', (ctx) => {
      const employeeId = mine(ctx);
      const all = ctx.query.get('all') === 'true';
      const rows = hub.state.news.filter((n) => all || !n.read_by.includes(employeeId));
      return { news: rows.map((n) => newsRow(n, employeeId)) };
    }),
    route('POST', '/me/inbox/read-all', (ctx) => {
      const at = new Date(hub.now()).toISOString();
      for (const n of notesOf(mine(ctx))) n.read_at ??= at;
      return done();
    }),
    route('POST', '/me/inbox/{id}/read', (ctx) => {
      const note = notesOf(mine(ctx)).find((n) => n.id === ctx.params.id);
      if (!note) throw notFound('xabar topilmadi');
      note.read_at ??= new Date(hub.now()).toISOString();
      return done();
    }),
    route('POST', '/me/news/read-all', (ctx) => {
      const employeeId = mine(ctx);
      for (const n of hub.state.news) if (!n.read_by.includes(employeeId)) n.read_by.push(employeeId);
      return done();
    }),
    route('POST', '/me/news/{id}/read', (ctx) => {
      const employeeId = mine(ctx);
      const item = hub.state.news.find((n) => n.id === ctx.params.id);
      if (!item) throw notFound('yangilik topilmadi');
      if (!item.read_by.includes(employeeId)) item.read_by.push(employeeId);
      return done();
    }),
  ];
}

const optionalText = (body, name) => {
  const value = body[name];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string') throw invalid(`${name} matn boʻlishi kerak`, { field: name });
  return value;
};

/** POST /__admin/inbox: a notification for one employee, announced to the terminals. */
export function inboxAdminRoutes(hub) {
  return [
    route('POST', '/__admin/inbox', (ctx) => {
      const body = ctx.body ?? {};
      const employeeId = optionalText(body, 'employee_id');
      if (!hub.state.staff.some((e) => e.id === employeeId))
        throw invalid('employee_id kerak', { field: 'employee_id' });
      const title = optionalText(body, 'title');
      if (!title) throw invalid('title kerak', { field: 'title' });
      const severity = optionalText(body, 'severity');
      if (severity !== null && !SEVERITIES.has(severity)) throw invalid('severity notoʻgʻri', { field: 'severity' });
      const note = {
        id: randomUUID(),
        employee_id: employeeId,
        kind: optionalText(body, 'kind') ?? 'message',
        title,
        body: optionalText(body, 'body'),
        link: optionalText(body, 'link'),
        created_at: new Date(hub.now()).toISOString(),
        read_at: null,
        resolved_at: null,
        ...(severity ? { severity } : {}),
      };
      hub.state.inbox.push(note);
      hub.changed();
      hub.realtime?.send(`location:${hub.state.location.id}`, 'inbox.created', null, {
        id: note.id,
        employee_id: employeeId,
      });
      return noteRow(note);
    }),
  ];
}
