// hub-dev inside the test's own process, for a test that must act at the
// very moment the hub does something (the hub going silent right after it
// hands out a print job), with the same admin client as a separate hub-dev.
import { randomBytes } from 'node:crypto';
import { join } from 'node:path';
import { createHub } from '../../../hub-dev/src/hub.mjs';
import { ROOT } from './driver.mjs';
import { adminClient } from './hub.mjs';

export async function startHubHere() {
  const adminToken = randomBytes(16).toString('hex');
  const app = await createHub({
    adminToken,
    wasmDir: process.env.KAVROL_WASM_DIR ?? join(ROOT, 'build', 'wasm', 'core', 'wasm'),
    log: () => {},
  });
  const { port } = await app.listen(0, '127.0.0.1');
  const url = `http://127.0.0.1:${port}`;
  return { url, hub: app.hub, admin: adminClient(url, adminToken), stop: () => app.close() };
}
