// The hub's state: in memory, optionally kept in a JSON file across restarts
// (written whole to a temporary file and renamed, so a crash never leaves half
// a file). Tokens and PINs are kept only as digests and hashes.
import { randomUUID } from 'node:crypto';
import { open, readFile, rename } from 'node:fs/promises';
import { newKey, pinHash, slowPinHash } from './auth.mjs';
import { demoInbox } from './inbox.mjs';
import { demoStaffMeals } from './staffMeals.mjs';
import { demoStopGroups } from './stopGroups.mjs';

const STATE_VERSION = 1;

/**
 * A fresh hub state from the demo data.
 * @param {{sections: object, staff: any[], tenant: any, guests: any[]}} demo
 * @param {number} [pinHashCost] scrypt's cost for the staff's PIN hashes
 */
export async function freshState(demo, pinHashCost) {
  const keys = { pinKey: newKey(), cardKey: newKey(), pwdKey: newKey() };
  const staff = await Promise.all(
    demo.staff.map(async (e) => ({
      id: e.id,
      full_name: e.full_name,
      role: e.role,
      is_server: Boolean(e.is_server),
      offlinePin: Boolean(e.offline_pin),
      pinHash: pinHash(keys.pinKey, e.pin),
      pinSlow: await slowPinHash(e.pin, undefined, pinHashCost),
    })),
  );
  const sectionVersions = Object.fromEntries(Object.keys(demo.sections).map((name) => [name, 1]));
  sectionVersions.employees = 1;
  return {
    stateVersion: STATE_VERSION,
    keys,
    streamId: randomUUID(),
    tenantId: demo.tenant.tenant.id,
    location: demo.tenant.location,
    sections: demo.sections,
    sectionVersions,
    version: 1,
    staff,
    events: [],
    seq: 0,
    devices: [],
    sessions: [],
    codes: [],
    requests: [],
    ...laterSections(),
    guests: demo.guests,
    ...demoInbox(staff),
    stopGroups: demoStopGroups(demo.sections.menu_items),
    staffMeals: demoStaffMeals(staff, demo.sections.menu_items),
  };
}

// Sections added after the first state files were written: a file without
// them starts them empty.
function laterSections() {
  return {
    idempotency: [],
    pinFailures: {},
    authorizeFailures: {},
    tenantPinLock: { count: 0, locked: false },
    authorizations: [],
    approvalRequests: [],
    controlReports: [],
    stopChanges: [],
    tickets: [],
    skippedStations: [],
    guests: [],
    printJobs: [],
    inbox: [],
    news: [],
    punches: [],
    stopGroups: [],
    staffMeals: [],
  };
}

// The members of a saved state and their kinds; a file missing one, or
// holding another kind, cannot be used.
const SHAPE = {
  keys: 'object',
  streamId: 'string',
  tenantId: 'string',
  location: 'object',
  sections: 'object',
  sectionVersions: 'object',
  version: 'number',
  staff: 'array',
  events: 'array',
  seq: 'number',
  devices: 'array',
  sessions: 'array',
  codes: 'array',
  requests: 'array',
  idempotency: 'array',
  pinFailures: 'object',
  authorizeFailures: 'object',
  tenantPinLock: 'object',
  authorizations: 'array',
  controlReports: 'array',
  stopChanges: 'array',
  tickets: 'array',
  skippedStations: 'array',
  guests: 'array',
  printJobs: 'array',
  inbox: 'array',
  news: 'array',
  punches: 'array',
  stopGroups: 'array',
  staffMeals: 'array',
};

const kindOf = (v) => (Array.isArray(v) ? 'array' : v === null ? 'null' : typeof v);

/** What makes a parsed state unusable, or null. */
export function stateProblem(state) {
  if (kindOf(state) !== 'object') return 'not a JSON object';
  if (state.stateVersion !== STATE_VERSION)
    return `unknown format version ${JSON.stringify(state.stateVersion ?? null)}`;
  for (const [name, kind] of Object.entries(SHAPE)) {
    if (kindOf(state[name]) !== kind) return `"${name}" is missing or not ${kind === 'array' ? 'an' : 'a'} ${kind}`;
  }
  if (state.events.some((e) => kindOf(e) !== 'object' || !Number.isInteger(e.seq) || e.seq > state.seq))
    return 'an event has no valid sequence number';
  return null;
}

/**
 * Reads a saved state, or null when the file does not exist. A file that
 * cannot be read or used is an error that says why.
 */
export async function readState(file) {
  let text;
  try {
    text = await readFile(file, 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT') return null;
    throw new Error(`cannot be read: ${error.message}`, { cause: error });
  }
  let state;
  try {
    state = JSON.parse(text);
  } catch (error) {
    throw new Error(`is not JSON: ${error.message}`, { cause: error });
  }
  if (kindOf(state) === 'object' && state.stateVersion === STATE_VERSION) {
    for (const [name, empty] of Object.entries(laterSections())) state[name] ??= empty;
  }
  const problem = stateProblem(state);
  if (problem) throw new Error(`cannot be used: ${problem}`);
  return state;
}

/** Moves an unusable state file aside under a new name and answers that name. */
export async function setAside(file, now = Date.now()) {
  const stamp = new Date(now).toISOString().replace(/[:.]/g, '-');
  const aside = `${file}.unusable-${stamp}`;
  await rename(file, aside);
  return aside;
}

/**
 * The state to start with: the saved one, or a fresh one (then saved at
 * once, so a file that cannot be written stops the start). `check` may refuse
 * a saved state by throwing. A file that cannot be used is never
 * overwritten: it is moved aside and the log says where.
 * @param {string | undefined} file
 * @param {{fresh?: boolean, makeFresh: () => Promise<any>, check: (state: any) => void, log: (line: string) => void}} how
 */
export async function openState(file, { fresh = false, makeFresh, check, log }) {
  if (!file) return makeFresh();
  if (!fresh) {
    try {
      const saved = await readState(file);
      if (saved) {
        check(saved);
        return saved;
      }
    } catch (error) {
      let aside;
      try {
        aside = await setAside(file);
      } catch (moveError) {
        throw new Error(
          `hub state file ${file} ${error.message}, and it could not be moved aside (${moveError.message})`,
          {
            cause: moveError,
          },
        );
      }
      log(`hub state file ${file} ${error.message}; it was kept as ${aside} and the hub starts with a fresh state`);
    }
  }
  const state = await makeFresh();
  await writeState(file, state);
  return state;
}

/**
 * Writes the whole state to a temporary file, flushes it to the disk and
 * renames it over the old one. Only the owner may read it: it holds the
 * tenant's keys.
 */
export async function writeState(file, state) {
  const tmp = `${file}.tmp`;
  const handle = await open(tmp, 'w', 0o600);
  try {
    await handle.writeFile(JSON.stringify(state));
    await handle.sync();
  } finally {
    await handle.close();
  }
  await rename(tmp, file);
}

/** Writes saves one at a time; a save asked for during a write is done once after it. */
export function stateWriter(file, getState, onError) {
  let running = null;
  let again = false;
  const writeNow = () => writeState(file, getState());
  const save = () => {
    if (!file) return Promise.resolve();
    if (running) {
      again = true;
      return running;
    }
    running = (async () => {
      try {
        do {
          again = false;
          await writeNow();
        } while (again);
      } catch (error) {
        onError(error);
      } finally {
        running = null;
      }
    })();
    return running;
  };
  return save;
}
