#!/usr/bin/env node
// A development release server: serves a folder made by scripts/release.sh
// (latest.json, the bundles and their signatures) under /pos/, as the
// terminal's update check expects it. For tests and demos only.
//
//   node tools/release-server/serve.mjs --dir dist [--port 8790] [--host 127.0.0.1]
//
// Build the release with KAVROL_RELEASE_BASE=http://HOST:PORT/pos so that the
// manifest points here, and start the terminal with
// KAVROL_UPDATE_URL=http://HOST:PORT/pos/latest.json.
import { createReadStream } from 'node:fs';
import { readdir, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { resolve } from 'node:path';
import { parseArgs } from 'node:util';

const PREFIX = '/pos/';

export async function startReleaseServer({ dir, port = 0, host = '127.0.0.1' }) {
  const root = resolve(dir);
  const server = createServer(async (req, res) => {
    const path = new URL(req.url ?? '/', 'http://x').pathname;
    const name = path.startsWith(PREFIX) ? decodeURIComponent(path.slice(PREFIX.length)) : '';
    // Only the folder's own files, by their plain names.
    const served = req.method === 'GET' && name !== '' && (await readdir(root)).includes(name);
    const info = served ? await stat(resolve(root, name)) : null;
    if (!info?.isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      'content-type': name.endsWith('.json') ? 'application/json' : 'application/octet-stream',
      'content-length': info.size,
      'cache-control': 'no-store',
    });
    createReadStream(resolve(root, name)).pipe(res);
  });
  await new Promise((ok) => server.listen(port, host, () => ok(undefined)));
  const { port: bound } = /** @type {import('node:net').AddressInfo} */ (server.address());
  return { server, url: `http://${host}:${bound}${PREFIX}` };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const { values } = parseArgs({
    options: {
      dir: { type: 'string', default: 'dist' },
      port: { type: 'string', default: '8790' },
      host: { type: 'string', default: '127.0.0.1' },
    },
  });
  const { url } = await startReleaseServer({ dir: values.dir, port: Number(values.port), host: values.host });
  console.log(`release server: ${url}latest.json`);
}
