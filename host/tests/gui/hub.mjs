// hub-dev on a free loopback port, for a terminal linked from inside the
// program, with a client of its admin interface.
import { randomBytes } from 'node:crypto';
import { join } from 'node:path';
import { freePort, ROOT } from './driver.mjs';
import { start, stop } from './processes.mjs';
import { waitFor } from './wait.mjs';

export async function startHub() {
  const port = await freePort();
  const adminToken = randomBytes(16).toString('hex');
  const hub = await start(process.execPath, [join(ROOT, 'hub-dev', 'src', 'server.mjs')], {
    env: {
      ...process.env,
      KAVROL_HUB_HOST: '127.0.0.1',
      KAVROL_HUB_PORT: String(port),
      KAVROL_HUB_ADMIN_TOKEN: adminToken,
      KAVROL_WASM_DIR: process.env.KAVROL_WASM_DIR ?? join(ROOT, 'build', 'wasm', 'core', 'wasm'),
    },
  });
  const url = `http://127.0.0.1:${port}`;
  const admin = adminClient(url, adminToken);
  try {
    await waitFor(() => admin('GET', '/__admin/state'), 'hub-dev to answer');
  } catch (e) {
    await stop(hub);
    throw e;
  }
  return { url, admin, stop: () => stop(hub) };
}

// Calls of hub-dev's admin interface: the answer's JSON, or a failure naming the call.
export function adminClient(url, adminToken) {
  return async (method, path, body) => {
    const response = await fetch(url + path, {
      method,
      headers: { 'x-admin-token': adminToken, 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`hub-dev ${method} ${path}: ${response.status} ${await response.text()}`);
    return response.json();
  };
}
