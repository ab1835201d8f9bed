// The hub's state: in memory, optionally kept in a JSON file across restarts
// (written whole to a temporary file and renamed, so a crash never leaves half
// a file). Tokens and PINs are kept only as digests and hashes.
import { randomUUID } from 'node:crypto';
import { readFile, rename, writeFile } from 'node:fs/promises';
import { newKey, pinHash, slowPinHash } from './auth.mjs';

const STATE_VERSION = 1;

/**
 * A fresh hub state from the demo data.
 * @param {{sections: object, staff: any[], tenant: any}} demo
 */
export async function freshState(demo) {
  const keys = { pinKey: newKey(), cardKey: newKey(), pwdKey: newKey() };
  const staff = await Promise.all(
    demo.staff.map(async (e) => ({
      id: e.id,
      full_name: e.full_name,
      role: e.role,
      is_server: Boolean(e.is_server),
      offlinePin: Boolean(e.offline_pin),
      pinHash: pinHash(keys.pinKey, e.pin),
      pinSlow: await slowPinHash(e.pin),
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
  };
}

// Sections added after the first state files were written: a file without
// them starts them empty.
function laterSections() {
  return {
    idempotency: [],
    pinFailures: {},
    authorizeFailures: {},
    authorizations: [],
    controlReports: [],
    tickets: [],
    skippedStations: [],
  };
}

/** Reads a saved state, or null when the file does not exist. A damaged file is an error. */
export async function readState(file) {
  let text;
  try {
    text = await readFile(file, 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT') return null;
    throw error;
  }
  let state;
  try {
    state = JSON.parse(text);
  } catch (error) {
    throw new Error(`hub state file ${file} is damaged (${error.message}); move it away to start fresh`);
  }
  if (state?.stateVersion !== STATE_VERSION) throw new Error(`hub state file ${file} has an unknown format`);
  for (const [name, empty] of Object.entries(laterSections())) state[name] ??= empty;
  return state;
}

/** Writes the whole state to a temporary file and renames it over the old one. */
export async function writeState(file, state) {
  const tmp = `${file}.tmp`;
  await writeFile(tmp, JSON.stringify(state));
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
