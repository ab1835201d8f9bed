// A second terminal of the same restaurant, speaking to the hub over HTTP as
// a terminal does: linked by a connection code, a person signed in by PIN,
// and the print calls it makes with that person's session.
import { generateKeyPairSync } from 'node:crypto';

/**
 * @param {string} url
 * @param {string} method
 * @param {string} path
 * @param {{body?: unknown, auth?: string}} [options]
 */
async function request(url, method, path, options = {}) {
  const { body, auth } = options;
  const response = await fetch(url + path, {
    method,
    headers: { 'content-type': 'application/json', ...(auth ? { authorization: auth } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : null };
}

/**
 * @param {{url: string, admin: (method: string, path: string, body?: unknown) => Promise<any>}} hub
 * @param {string} pin the person signed in on it
 */
export async function secondTerminal(hub, pin) {
  const { code } = await hub.admin('POST', '/__admin/enrollment-codes', {});
  const { publicKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
  const linked = await request(hub.url, 'POST', '/devices/enroll', {
    body: {
      enrollment_code: code,
      public_key: publicKey.export({ type: 'spki', format: 'der' }).toString('base64'),
      form_factor: 'tablet',
      platform: 'windows',
      app_version: '0.3.15',
      name: 'POS · ikkinchi',
    },
  });
  if (linked.status !== 200) throw new Error(`second terminal not linked: ${JSON.stringify(linked.body)}`);
  const signedIn = await request(hub.url, 'POST', '/auth/pin', {
    body: { pin },
    auth: `Device ${linked.body.device_token}`,
  });
  if (signedIn.status !== 200)
    throw new Error(`nobody signed in on the second terminal: ${JSON.stringify(signedIn.body)}`);
  const auth = `Bearer ${signedIn.body.access_token}`;
  return {
    deviceId: linked.body.device_id,
    queue: (job) => request(hub.url, 'POST', '/print-jobs', { body: job, auth }),
    claim: (jobId) => request(hub.url, 'POST', `/print-jobs/${jobId}/claim-local`, { body: {}, auth }),
  };
}
