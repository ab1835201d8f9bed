// hub-dev's admin page: link requests, connection codes, devices, and what the
// hub stored. The admin token is asked for once, kept in this tab's session
// storage and sent only in the x-admin-token header. Everything a device or
// the network sent is shown as text, never as markup.

const TOKEN_KEY = 'hub-dev.adminToken';
const REFRESH_MS = 5_000;
const LATEST = 50;

/**
 * The page's element with this id, checked to be a `kind` (an HTMLElement unless told).
 * @template {HTMLElement} [T=HTMLElement]
 * @param {string} id
 * @param {new () => T} [kind]
 * @returns {T}
 */
function $(id, kind) {
  const node = document.getElementById(id);
  if (!(node instanceof (kind ?? HTMLElement)))
    throw new Error(`the admin page has no ${kind?.name ?? 'element'} #${id}`);
  return /** @type {T} */ (node);
}
let token = sessionStorage.getItem(TOKEN_KEY);
let timer = null;
// What the owner typed as pairing codes, by request, kept across refreshes.
const typed = new Map();

class AdminError extends Error {}

// One admin request; relative to the page, so it works under /__admin/ and /api/__admin/.
async function admin(method, path, body) {
  let res;
  try {
    res = await fetch(path, {
      method,
      headers: { 'x-admin-token': token ?? '', ...(body === undefined ? {} : { 'content-type': 'application/json' }) },
      body: body === undefined ? undefined : JSON.stringify(body),
      cache: 'no-store',
    });
  } catch {
    throw new AdminError('hub-dev cannot be reached — is it still running?');
  }
  const answer = await res.json().catch(() => null);
  if (res.status === 401) {
    showTokenForm('The admin token was not accepted. hub-dev prints a new one at every start.');
    throw new AdminError('');
  }
  if (!res.ok) {
    const error = answer?.error;
    throw new AdminError(
      `${method} ${path} failed: ${error ? `${error.code} — ${error.message}` : `HTTP ${res.status}`}`,
    );
  }
  return answer;
}

// An element with attributes and children (strings become text nodes).
function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) {
    if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else if (value !== false && value !== undefined && value !== null)
      node.setAttribute(name, value === true ? '' : String(value));
  }
  for (const child of children.flat())
    if (child !== null && child !== undefined) node.append(child instanceof Node ? child : String(child));
  return node;
}

const dateTime = (iso) => (iso ? new Date(iso).toLocaleString() : '—');
const short = (id) => (typeof id === 'string' && id.length > 12 ? `${id.slice(0, 8)}…` : (id ?? '—'));
const shortCell = (id) => el('td', { class: 'mono', title: id ?? '' }, short(id));

/**
 * The element that `selector` finds inside #`id`.
 * @param {string} id
 * @param {string} selector
 * @returns {HTMLElement}
 */
function part(id, selector) {
  const node = $(id).querySelector(selector);
  if (!(node instanceof HTMLElement)) throw new Error(`the admin page has no ${selector} in #${id}`);
  return node;
}

function fillTable(section, rows, toRow) {
  part(section, 'tbody').replaceChildren(...rows.map(toRow));
  part(section, 'table').hidden = rows.length === 0;
  part(section, '.empty').hidden = rows.length > 0;
}

function showStatus(message) {
  $('status').textContent = message;
}

// Runs an action of the owner, then shows the hub as it is now.
async function act(action) {
  try {
    await action();
    showStatus('');
  } catch (error) {
    if (error instanceof AdminError) showStatus(error.message);
    else throw error;
  }
  await refresh();
}

function requestRow(r) {
  const decision = el('div', { class: 'actions' });
  if (r.status === 'pending') {
    const input = el('input', {
      class: 'pairing mono',
      inputmode: 'numeric',
      autocomplete: 'off',
      maxlength: 6,
      placeholder: '000000',
      'aria-label': 'Pairing code shown on the device',
      'data-request': r.request_id,
      oninput: (e) => typed.set(r.request_id, e.target.value.trim()),
    });
    input.value = typed.get(r.request_id) ?? '';
    const approve = () =>
      act(async () => {
        await admin('POST', `enroll-requests/${encodeURIComponent(r.request_id)}/approve`, {
          pairing_code: typed.get(r.request_id) ?? '',
        });
        typed.delete(r.request_id);
      });
    const reject = () => act(() => admin('POST', `enroll-requests/${encodeURIComponent(r.request_id)}/reject`));
    decision.append(
      input,
      el('button', { type: 'button', class: 'primary', onclick: approve }, 'Approve'),
      el('button', { type: 'button', class: 'danger', onclick: reject }, 'Reject'),
    );
  }
  return el(
    'tr',
    { 'data-request': r.request_id },
    el('td', {}, `${r.name} (${r.form_factor}, ${r.platform})`),
    el('td', { class: 'mono' }, r.remote_address ?? '—'),
    el('td', { class: `status-${r.status}` }, r.status),
    el('td', {}, r.status === 'pending' ? dateTime(r.expires_at) : '—'),
    el('td', {}, decision),
  );
}

function deviceRow(d) {
  const actions = el('div', { class: 'actions' });
  if (!d.revoked_at) {
    const offline = () =>
      act(() =>
        admin('POST', `devices/${encodeURIComponent(d.device_id)}/offline-pin`, { allowed: !d.offline_pin_allowed }),
      );
    const revoke = () => {
      if (confirm(`Revoke ${d.code} (${d.name})? The device forgets its link and shows the link screen.`)) {
        void act(() => admin('POST', `devices/${encodeURIComponent(d.device_id)}/revoke`));
      }
    };
    actions.append(
      el(
        'button',
        { type: 'button', onclick: offline },
        d.offline_pin_allowed ? 'Withhold offline PINs' : 'Allow offline PINs',
      ),
      el('button', { type: 'button', class: 'danger', onclick: revoke }, 'Revoke'),
    );
  }
  return el(
    'tr',
    { 'data-device': d.device_id },
    el('td', { class: 'mono' }, d.code),
    el('td', {}, d.name),
    el('td', {}, `${d.form_factor} · ${d.platform}`),
    el('td', {}, dateTime(d.enrolled_at)),
    el('td', {}, d.offline_pin_allowed ? 'yes' : 'no'),
    el(
      'td',
      { class: d.revoked_at ? 'status-revoked' : 'status-active' },
      d.revoked_at ? `revoked ${dateTime(d.revoked_at)}` : 'active',
    ),
    el('td', {}, actions),
  );
}

// Pending requests first, then the newest decisions.
const requestOrder = (a, b) =>
  Number(b.status === 'pending') - Number(a.status === 'pending') || b.expires_at.localeCompare(a.expires_at);

async function refresh() {
  if (!token) return;
  try {
    const [state, requests, devices, events, tickets, reports] = await Promise.all([
      admin('GET', 'state'),
      admin('GET', 'enroll-requests'),
      admin('GET', 'devices'),
      admin('GET', `events?limit=${LATEST}`),
      admin('GET', 'tickets'),
      admin('GET', 'control-reports'),
    ]);
    const codeOf = new Map(devices.devices.map((d) => [d.device_id, d.code]));
    const device = (id) => codeOf.get(id) ?? short(id);
    $('summary').textContent =
      `sequence ${state.seq} · reference version ${state.version} · ${state.devices} device(s) · ` +
      `fault: ${state.fault.mode ?? (state.fault.reject ? `rejecting ${state.fault.reject}` : 'none')} · stream ${short(state.stream_id)}`;

    // A refresh keeps the pairing code being typed, and its focus.
    const focused = document.activeElement?.getAttribute?.('data-request');
    fillTable('requests', requests.requests.slice().sort(requestOrder), requestRow);
    if (focused) {
      const input = $('requests').querySelector(`input[data-request="${CSS.escape(focused)}"]`);
      if (input instanceof HTMLInputElement) input.focus();
    }

    fillTable('devices', devices.devices, deviceRow);
    fillTable('events', events.events.slice().reverse(), (e) =>
      el(
        'tr',
        {},
        el('td', {}, e.seq),
        el('td', { class: 'mono' }, e.type),
        el(
          'td',
          {},
          `${e.aggregate_type} `,
          el('span', { class: 'mono', title: e.aggregate_id }, short(e.aggregate_id)),
        ),
        el('td', {}, device(e.device_id)),
        el('td', {}, dateTime(e.occurred_at)),
      ),
    );
    fillTable('tickets', tickets.tickets.slice(-LATEST).reverse(), (t) =>
      el(
        'tr',
        {},
        el('td', {}, dateTime(t.created_at)),
        el('td', {}, t.kind),
        el('td', {}, t.station ?? '—'),
        el('td', { class: 'mono' }, t.printer_id ?? '—'),
        shortCell(t.order_id),
        el('td', {}, t.line_ids.length),
        el('td', { class: 'mono' }, t.event_type),
      ),
    );
    $('skipped').textContent = tickets.skipped.length
      ? `${tickets.skipped.length} sending(s) reached a station without a printer and made no ticket there.`
      : '';
    fillTable('reports', reports.reports.slice(-LATEST).reverse(), (r) =>
      el(
        'tr',
        {},
        el('td', {}, dateTime(r.received_at)),
        el('td', {}, device(r.device_id)),
        el('td', {}, r.action),
        shortCell(r.manager_employee_id),
        el('td', {}, r.proven ? 'yes' : 'no (claimed)'),
      ),
    );
  } catch (error) {
    if (!(error instanceof AdminError)) throw error;
    if (error.message) showStatus(error.message);
  }
}

function showTokenForm(message = '') {
  token = null;
  sessionStorage.removeItem(TOKEN_KEY);
  clearInterval(timer);
  $('panels').hidden = true;
  $('header-actions').hidden = true;
  $('summary').textContent = '';
  $('token-form').hidden = false;
  $('token-error').textContent = message;
  $('token').focus();
}

function showPanels() {
  $('token-form').hidden = true;
  $('panels').hidden = false;
  $('header-actions').hidden = false;
  clearInterval(timer);
  timer = setInterval(() => {
    if (document.visibilityState === 'visible') void refresh();
  }, REFRESH_MS);
  void refresh();
}

$('token-form').addEventListener('submit', (e) => {
  e.preventDefault();
  token = $('token', HTMLInputElement).value.trim();
  $('token', HTMLInputElement).value = '';
  if (!token) return;
  sessionStorage.setItem(TOKEN_KEY, token);
  showPanels();
});
$('refresh').addEventListener('click', () => void refresh());
$('forget').addEventListener('click', () => showTokenForm());
$('code-form').addEventListener('submit', (e) => {
  e.preventDefault();
  void act(async () => {
    const made = await admin('POST', 'enrollment-codes', {
      ttl_minutes: Number($('code-minutes', HTMLInputElement).value),
    });
    $('new-code-value').textContent = made.code;
    $('new-code-until').textContent = `valid until ${dateTime(made.expires_at)}, once`;
    $('new-code').hidden = false;
  });
});

if (token) showPanels();
else showTokenForm();
