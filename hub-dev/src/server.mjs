// hub-dev: the stand-in hub for development, demos and end-to-end tests. It
// serves the built page at "/" and the hub's API at the bare paths and under
// "/api", with the Socket.IO channel at "/ws", and its admin page at
// "/__admin/".
//
// Environment: KAVROL_HUB_PORT (8080), KAVROL_HUB_HOST (0.0.0.0),
// KAVROL_PAGE_DIR (web/dist), KAVROL_WASM_DIR (the core's wasm build),
// KAVROL_HUB_STATE (a JSON file that keeps the hub's state across restarts),
// KAVROL_HUB_HTTPS_PORT (also serve https there, with a certificate kept in
// KAVROL_HUB_TLS_DIR, by default "tls" next to the state file),
// KAVROL_HUB_ADMIN_TOKEN (the admin token; a random one is printed otherwise),
// KAVROL_HUB_CODE_TTL_MIN (lifetime of the connection code printed at start, 15).
//
// Argument: --fresh forgets the kept state and starts afresh.
import { dirname, join, resolve } from 'node:path';
import { createHub } from './hub.mjs';
import { ensureCertificate, lanAddresses, machineNames } from './tls.mjs';

const HOST = process.env.KAVROL_HUB_HOST ?? '0.0.0.0';
const PORT = Number(process.env.KAVROL_HUB_PORT ?? 8080);
const HTTPS_PORT = process.env.KAVROL_HUB_HTTPS_PORT ? Number(process.env.KAVROL_HUB_HTTPS_PORT) : null;
const CODE_TTL_MIN = Number(process.env.KAVROL_HUB_CODE_TTL_MIN ?? 15);
const STATE_FILE = process.env.KAVROL_HUB_STATE ? resolve(process.env.KAVROL_HUB_STATE) : undefined;

/** @returns {never} */
function fail(message) {
  console.error(`hub-dev did not start: ${message}`);
  process.exit(1);
}

const args = process.argv.slice(2);
const unknown = args.filter((a) => a !== '--fresh');
if (unknown.length) fail(`unknown argument ${unknown[0]} (the only one is --fresh)`);
const fresh = args.includes('--fresh');
if (fresh && !STATE_FILE) fail('--fresh needs KAVROL_HUB_STATE (without it every start is fresh anyway)');
if (HTTPS_PORT !== null && !(Number.isInteger(HTTPS_PORT) && HTTPS_PORT >= 0 && HTTPS_PORT < 65536))
  fail('KAVROL_HUB_HTTPS_PORT is not a port number');
const tlsDir = process.env.KAVROL_HUB_TLS_DIR || (STATE_FILE && join(dirname(STATE_FILE), 'tls'));
if (HTTPS_PORT !== null && !tlsDir)
  fail('https needs a folder for its certificate: set KAVROL_HUB_TLS_DIR or KAVROL_HUB_STATE');

let app;
let address;
let tlsAddress = null;
let certificate = null;
try {
  if (HTTPS_PORT !== null && tlsDir) certificate = await ensureCertificate(resolve(tlsDir));
  app = await createHub({
    stateFile: STATE_FILE,
    fresh,
    tls: certificate ?? undefined,
    adminToken: process.env.KAVROL_HUB_ADMIN_TOKEN || undefined,
  });
  address = await app.listen(PORT, HOST);
  if (certificate && HTTPS_PORT !== null) tlsAddress = await app.listenTls(HTTPS_PORT, HOST);
} catch (error) {
  fail(error.message);
}
const shown = HOST === '0.0.0.0' ? '127.0.0.1' : HOST;
const code = app.enrollmentCode(CODE_TTL_MIN * 60_000);
console.log(`Kavrol POS page: http://${shown}:${address.port}/`);
console.log(`Hub API: http://${shown}:${address.port}/ and http://${shown}:${address.port}/api`);
console.log(`Admin page: http://${shown}:${address.port}/__admin/`);
if (tlsAddress && certificate) {
  const hosts = HOST === '0.0.0.0' ? lanAddresses(machineNames()) : [HOST];
  const url = (host) => `https://${host.includes(':') ? `[${host}]` : host}:${tlsAddress.port}/?server=/api`;
  console.log(
    `Over https, for phones on the local network: ${hosts.length ? hosts.map(url).join(' ') : url('127.0.0.1')}`,
  );
  console.log(
    `  certificate ${certificate.made ? 'made now' : 'kept'}: ${certificate.file} (the phone asks once to trust it)`,
  );
}
console.log(STATE_FILE ? `State kept in ${STATE_FILE} (--fresh starts afresh)` : 'State kept in memory only');
console.log(`Connection code: ${code.code} (valid until ${code.expires_at})`);
if (!process.env.KAVROL_HUB_ADMIN_TOKEN) console.log(`Admin token (header x-admin-token): ${app.adminToken}`);

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => {
    app.close().then(
      () => process.exit(0),
      (error) => {
        console.error(`hub-dev did not stop cleanly: ${error.message}`);
        process.exit(1);
      },
    );
  });
}
