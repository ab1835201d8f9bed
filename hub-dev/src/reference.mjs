// Reference data: the full snapshot of the location and deltas by version.
// Every change to a section moves the reference version and stamps the
// section with it, so a delta carries exactly the sections changed since.
import { HubError, invalid, notFound } from './errors.mjs';
import { cardVerifiers } from './staffCards.mjs';

export const cursorAhead = () => new HubError(409, 'CURSOR_AHEAD', 'kursor serverdagi holatdan oldinda');
export const streamMismatch = () => new HubError(409, 'STREAM_MISMATCH', 'maʼlumotlar oqimi oʻzgargan');

/** The employees section: PIN hashes only for people allowed to sign in offline. */
export function employeesSection(state) {
  return state.staff.map((e) => ({
    id: e.id,
    full_name: e.full_name,
    role: e.role,
    pin_hash: e.offlinePin ? e.pinHash : null,
    role_name: e.role,
    is_server: e.is_server,
    card_verifiers: cardVerifiers(state, e),
    overrides: {},
  }));
}

function allSections(state) {
  return { ...state.sections, employees: employeesSection(state) };
}

/** Refuses a request whose stream id names another copy of the hub's data. */
export function checkStream(state, streamId) {
  if (streamId !== undefined && streamId !== null && streamId !== '' && streamId !== state.streamId)
    throw streamMismatch();
}

/** The full snapshot for a device. */
export function snapshot(state, book, device, now) {
  const offline = device.offlinePinAllowed;
  const answer = {
    stream_id: state.streamId,
    sync_seq: state.seq,
    version: state.version,
    generated_at: new Date(now).toISOString(),
    location: state.location,
    tenant: state.sections.tenant,
    devices: state.devices
      .filter((d) => !d.revokedAt)
      .map((d) => ({
        id: d.id,
        code: d.code,
        type: 'pos',
        name: d.name,
        receipt_printer_id: d.receiptPrinterId ?? null,
        training_enabled_at: d.trainingEnabledAt ?? null,
        offline_pin_allowed: d.offlinePinAllowed,
      })),
    open_orders: book.openOrderRows(now),
    today_reservations: { reservations: [], tables: [] },
    ...allSections(state),
  };
  if (offline)
    Object.assign(answer, { pin_key: state.keys.pinKey, card_key: state.keys.cardKey, pwd_key: state.keys.pwdKey });
  return answer;
}

/** The sections changed since a reference version. */
export function delta(state, sinceText, streamId, now) {
  if (typeof sinceText !== 'string' || !/^[0-9]+$/.test(sinceText)) throw invalid('since butun son boʻlishi kerak');
  const since = Number(sinceText);
  checkStream(state, streamId);
  if (since > state.version) throw cursorAhead();
  const sections = {};
  const all = allSections(state);
  for (const [name, v] of Object.entries(state.sectionVersions))
    if (v > since && name in all) sections[name] = all[name];
  return { version: state.version, generated_at: new Date(now).toISOString(), sections };
}

/** Marks sections as changed: a new reference version. */
export function touch(state, ...names) {
  state.version += 1;
  for (const name of names) state.sectionVersions[name] = state.version;
}

/**
 * Stops or resumes a dish at this location (the stop list): the availability
 * row of the item for the location is replaced.
 */
export function setStopped(state, itemId, { stopped, until, note }) {
  if (!state.sections.menu_items.some((i) => i.id === itemId)) throw notFound('taom topilmadi');
  if (typeof stopped !== 'boolean') throw invalid('stopped true yoki false boʻlishi kerak');
  if (until !== undefined && until !== null && Number.isNaN(Date.parse(until)))
    throw invalid('until vaqt boʻlishi kerak');
  const rows = state.sections.menu_item_availability.filter(
    (r) => !(r.menu_item_id === itemId && r.location_id === state.location.id && r.channel === null),
  );
  rows.push({
    menu_item_id: itemId,
    location_id: state.location.id,
    channel: null,
    price_override: null,
    is_available: !stopped || Boolean(until),
    stopped_until: stopped && until ? until : null,
    stopped_note: stopped && typeof note === 'string' && note.trim() ? note.trim() : null,
  });
  state.sections.menu_item_availability = rows;
  touch(state, 'menu_item_availability');
}

/**
 * Replaces a whole reference section, as the owner does when changing the
 * tenant's settings or the roles' rights; devices get it with the next delta.
 */
export function setSection(state, name, rows) {
  if (!(name in state.sections)) throw notFound('boʻlim topilmadi');
  if (rows === null || typeof rows !== 'object') throw invalid('boʻlim JSON obyekt yoki roʻyxat boʻlishi kerak');
  state.sections[name] = rows;
  touch(state, name);
}

/** New orders are calculated with the tenant's settings, as on the terminal. */
export function installTenant(core, state) {
  const settings = state.sections.tenant?.settings ?? {};
  core.call('setTenantCalc', [core.call('calcFromSettings', [settings])]);
  core.call('setTakeawayServiceBp', [core.call('takeawayBpFrom', [settings])]);
}
