// The stand-in hub put together: state, shared rules, routes, faults and the
// realtime channel on one HTTP server.
import { createServer } from 'node:http';
import { adminGuard, adminRoutes } from './admin.mjs';
import { apiRoutes } from './api.mjs';
import { ACCESS_TTL_MS, newToken, pruneSessions } from './auth.mjs';
import { loadCore } from './core.mjs';
import { loadDemo } from './demo.mjs';
import { newCode } from './enrollment.mjs';
import { Faults } from './faults.mjs';
import { handler } from './http.mjs';
import { KITCHEN_RULES, KitchenDesk } from './kitchen.mjs';
import { OrderBook } from './orders.mjs';
import { Realtime } from './realtime.mjs';
import { freshState, readState, stateWriter, writeState } from './state.mjs';

// The shared rules the hub calls.
const CORE_RULES = [
  'uuidFromName', 'calcFromSettings', 'setTenantCalc', 'takeawayBpFrom', 'setTakeawayServiceBp', 'replayOrders', 'paymentTotals', 'checkTotalsOf',
  'levelFor', 'overridesFromRows', 'isPermissionName', ...KITCHEN_RULES,
];

/**
 * @param {{wasmDir?: string, stateFile?: string, adminToken?: string, now?: () => number,
 *   sessionTtlMs?: number, pageDir?: string, log?: (line: string) => void}} [options]
 */
export async function createHub(options = {}) {
  const log = options.log ?? ((line) => console.log(line));
  const core = await loadCore(options.wasmDir, CORE_RULES);
  const demo = await loadDemo((name) => core.call('uuidFromName', [name]));
  const state = (options.stateFile && (await readState(options.stateFile))) || (await freshState(demo));
  if (options.stateFile) await writeState(options.stateFile, state); // a file that cannot be written stops the start
  const settings = state.sections.tenant?.settings ?? {};
  // New orders are calculated with the tenant's settings, as on the terminal.
  core.call('setTenantCalc', [core.call('calcFromSettings', [settings])]);
  core.call('setTakeawayServiceBp', [core.call('takeawayBpFrom', [settings])]);

  const book = new OrderBook(core);
  book.rebuild(state.events);
  const clock = options.now ?? Date.now;
  const adminToken = options.adminToken || newToken(18);
  const hub = {
    state,
    book,
    core,
    kitchen: new KitchenDesk(core, state),
    log,
    faults: new Faults(),
    realtime: /** @type {Realtime | null} */ (null),
    clockOffsetMs: 0,
    sessionTtlMs: options.sessionTtlMs ?? ACCESS_TTL_MS,
    adminToken,
    now: () => clock() + hub.clockOffsetMs,
    changed: () => {},
  };
  const save = stateWriter(options.stateFile, () => hub.state, (error) => log(`holatni saqlab boʻlmadi: ${error.message}`));
  hub.changed = () => {
    pruneSessions(hub.state, hub.now());
    save();
  };

  const server = createServer(
    handler({
      api: apiRoutes(hub),
      admin: adminRoutes(hub),
      faults: hub.faults,
      authorizeAdmin: adminGuard(adminToken),
      log,
      pageDir: options.pageDir,
    }),
  );
  hub.realtime = new Realtime(server, hub);
  hub.faults.onOffline = () => hub.realtime?.disconnect();

  return {
    hub,
    server,
    adminToken,
    /** A new connection code (15 minutes unless told otherwise). */
    enrollmentCode: (ttlMs) => {
      const code = newCode(hub.state, hub.now(), ttlMs);
      hub.changed();
      return code;
    },
    listen: (port = 0, host = '127.0.0.1') =>
      new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => resolve(server.address()));
      }),
    close: async () => {
      hub.faults.clear();
      await hub.realtime?.close();
      server.closeAllConnections();
      await new Promise((resolve) => server.close(() => resolve()));
      await save();
    },
  };
}
