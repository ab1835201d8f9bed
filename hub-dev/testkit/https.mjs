// A small https client for tests: trusts only the certificate it is given.
import { request } from 'node:https';

/**
 * A GET over https that trusts only `ca`, asking for `servername`.
 * @param {string | URL} url
 * @param {{ca: string | Buffer, servername?: string, headers?: Record<string, string>}} options
 * @returns {Promise<{status: number | undefined, text: string}>}
 */
export function httpsGet(url, { ca, servername, headers = {} }) {
  return new Promise((resolve, reject) => {
    const req = request(url, { ca, servername, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, text: Buffer.concat(chunks).toString('utf8') }));
    });
    req.on('error', reject);
    req.end();
  });
}
