// The stand-in hub put together: state, shared rules, routes, faults and the
// realtime channel on one HTTP server (and the same over https when it has a
// certificate).
import { createServer } from 'node:http';
import { createServer as createTlsServer } from 'node:https';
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
import { attendanceRoutes } from './attendance.mjs';
import { staffMealAdminRoutes, staffMealRoutes } from './staffMeals.mjs';
import { stopGroupRoutes } from './stopGroups.mjs';
import { inboxAdminRoutes, inboxRoutes } from './inbox.mjs';
import { printAdminRoutes, printRoutes } from './printApi.mjs';
import { PrintDesk } from './printJobs.mjs';
import { PrintSpool } from './printSpool.mjs';
import { Realtime } from './realtime.mjs';
import { installTenant } from './reference.mjs';
import { freshState, openState, stateWriter } from './state.mjs';

// The shared rules the hub calls.
const CORE_RULES = [
  'uuidFromName',
  'calcFromSettings',
  'setTenantCalc',
  'takeawayBpFrom',
  'setTakeawayServiceBp',
  'replayOrders',
  'paymentTotals',
  'checkTotalsOf',
  'levelFor',
  'overridesFromRows',
  'isPermissionName',
  'constants',
  'payloadProblem',
  'renderPrint',
  ...KITCHEN_RULES,
];

/**
 * A hub keeps its state in memory unless `stateFile` names a file to keep it
 * in across restarts (`fresh` then starts that file afresh). With `tls` (a
 * certificate and its key) it also answers over https (`listenTls`).
 * @param {{wasmDir?: string, stateFile?: string, fresh?: boolean, tls?: {cert: string, key: string},
 *   adminToken?: string, now?: () => number, sessionTtlMs?: number, pageDir?: string,
 *   log?: (line: string) => void, printSpoolMs?: number, pinHashCost?: number}} [options] printSpoolMs: how
 *   often the spooler tries queued jobs again (0: only when a round is asked for); pinHashCost: scrypt's
 *   cost for the demo staff's PIN hashes (lower only in simulations)
 */
export async function createHub(options = {}) {
  const log = options.log ?? ((line) => console.log(line));
  const core = await loadCore(options.wasmDir, CORE_RULES);
  const demo = await loadDemo((name) => core.call('uuidFromName', [name]));
  const book = new OrderBook(core);
  const constants = core.call('constants', []);
  const state = await openState(options.stateFile, {
    fresh: options.fresh,
    makeFresh: () => freshState(demo, options.pinHashCost),
    check: (saved) => {
      try {
        installTenant(core, saved);
        book.rebuild(saved.events);
      } catch (error) {
        throw new Error(`cannot be used: its settings or events are refused by the shared rules (${error.message})`, {
          cause: error,
        });
      }
    },
    log,
  });
  installTenant(core, state);
  book.rebuild(state.events);
  const clock = options.now ?? Date.now;
  const adminToken = options.adminToken || newToken(18);
  const hub = {
    state,
    book,
    core,
    // The event catalogue's aggregate types, which envelopes and pulls must name.
    aggregateTypes: new Set(constants.events.AGGREGATE_TYPES),
    // A device clock further off than this is refused (the terminal closes
    // sign-in at the same limit).
    maxClockSkewMs: constants.clock.MAX_CLOCK_SKEW_MS,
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
  const save = stateWriter(
    options.stateFile,
    () => hub.state,
    (error) => log(`holatni saqlab boʻlmadi: ${error.message}`),
  );
  hub.changed = () => {
    pruneSessions(hub.state, hub.now());
    save();
  };
  hub.printing = new PrintDesk(hub);
  hub.spool = new PrintSpool(hub.printing, { intervalMs: options.printSpoolMs });

  const answer = handler({
    api: [
      ...apiRoutes(hub),
      ...printRoutes(hub),
      ...inboxRoutes(hub),
      ...attendanceRoutes(hub),
      ...stopGroupRoutes(hub),
      ...staffMealRoutes(hub),
    ],
    admin: [...adminRoutes(hub), ...printAdminRoutes(hub), ...inboxAdminRoutes(hub), ...staffMealAdminRoutes(hub)],
    faults: hub.faults,
    authorizeAdmin: adminGuard(adminToken),
    log,
    pageDir: options.pageDir,
  });
  const server = createServer(answer);
  const tlsServer = options.tls ? createTlsServer({ cert: options.tls.cert, key: options.tls.key }, answer) : null;
  const servers = tlsServer ? [server, tlsServer] : [server];
  hub.realtime = new Realtime(servers, hub);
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
    listen: (port = 0, host = '127.0.0.1') => listenOn(server, port, host),
    /** Listens over https too; only a hub made with `tls`. */
    listenTls: (port = 0, host = '127.0.0.1') => {
      if (!tlsServer) throw new Error('this hub has no certificate');
      return listenOn(tlsServer, port, host);
    },
    close: async () => {
      hub.spool.stop();
      hub.faults.clear();
      await hub.realtime?.close();
      await Promise.all(servers.map(closeServer));
      await save();
    },
  };
}

/**
 * Listens and answers the address it listens on.
 * @param {import('node:net').Server} server
 * @param {number} port
 * @param {string} host
 * @returns {Promise<import('node:net').AddressInfo>}
 */
function listenOn(server, port, host) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(/** @type {import('node:net').AddressInfo} */ (server.address())));
  });
}

function closeServer(server) {
  server.closeAllConnections();
  return new Promise((resolve) => server.close(() => resolve(undefined)));
}
