// hub-dev: the stand-in hub for development, demos and end-to-end tests. It
// serves the built page at "/" and the hub's API at the bare paths and under
// "/api", with the Socket.IO channel at "/ws".
//
// Environment: KAVROL_HUB_PORT (8080), KAVROL_HUB_HOST (0.0.0.0),
// KAVROL_PAGE_DIR (web/dist), KAVROL_WASM_DIR (the core's wasm build),
// KAVROL_HUB_STATE (a JSON file that keeps the hub's state across restarts),
// KAVROL_HUB_ADMIN_TOKEN (the admin token; a random one is printed otherwise),
// KAVROL_HUB_CODE_TTL_MIN (lifetime of the connection code printed at start, 15).
import { createHub } from './hub.mjs';

const HOST = process.env.KAVROL_HUB_HOST ?? '0.0.0.0';
const PORT = Number(process.env.KAVROL_HUB_PORT ?? 8080);
const CODE_TTL_MIN = Number(process.env.KAVROL_HUB_CODE_TTL_MIN ?? 15);

let app;
let address;
try {
  app = await createHub({
    stateFile: process.env.KAVROL_HUB_STATE || undefined,
    adminToken: process.env.KAVROL_HUB_ADMIN_TOKEN || undefined,
  });
  address = await app.listen(PORT, HOST);
} catch (error) {
  console.error(`hub-dev did not start: ${error.message}`);
  process.exit(1);
}
const shown = HOST === '0.0.0.0' ? '127.0.0.1' : HOST;
const code = app.enrollmentCode(CODE_TTL_MIN * 60_000);
console.log(`Kavrol POS page: http://${shown}:${address.port}/`);
console.log(`Hub API: http://${shown}:${address.port}/ and http://${shown}:${address.port}/api`);
console.log(`Connection code: ${code.code} (valid until ${code.expires_at})`);
if (!process.env.KAVROL_HUB_ADMIN_TOKEN) console.log(`Admin token (header x-admin-token): ${app.adminToken}`);

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => {
    app.close().then(() => process.exit(0));
  });
}
