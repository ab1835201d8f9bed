// A small https client for tests: trusts only the certificate it is given.
import { request } from 'node:https';

/** A GET over https that trusts only `ca`, asking for `servername`. */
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
